// Names that oxcam media prints for the kernel's numbers.
#pragma once

#include <cstdint>
#include <string>

namespace oxcam {

// "RGB888_1X24" for MEDIA_BUS_FMT_RGB888_1X24; the number in hex otherwise.
std::string BusCodeName(uint32_t code);
// "CAM_SENSOR" for MEDIA_ENT_F_CAM_SENSOR; the number in hex otherwise.
std::string EntityFunctionName(uint32_t function);
// "none" for V4L2_FIELD_NONE, as media-ctl names the fields.
std::string FieldName(uint32_t field);
// "srgb" for V4L2_COLORSPACE_SRGB, as media-ctl names the colour spaces.
std::string ColorspaceName(uint32_t colorspace);

}  // namespace oxcam
