// The member names of a profile document and the properties they stand for.
#pragma once

#include <orvanesdk/OxProfiles.h>

#include <cstdint>

// What ProfileNameToISPProperty and ProfileNameToUVCProperty give for a
// name that sets no property.
inline constexpr auto kNoISPProperty = static_cast<OX_ISP_IMAGE_PROPERTIES>(30);
inline constexpr auto kNoUVCProperty = static_cast<OX_UVC_IMAGE_PROPERTIES>(OX_UVC_FOCUS + 1);

// The name a profile gives the pixel format of a camera format
// (an OX_IMAGE_FORMAT value); "UYVY" for every value without a name of
// its own.
const char* ProfilePixelFormatName(int32_t format);
