// Camera profiles: a JSON document with one video mode and one set of image
// settings, as UVC controls or as the ISP properties of the maker's
// cameras. The documents follow the JSON Schema (draft 4) installed as
// profile.schema.json; the library validates against the same text.
//
//   std::string text = ...;                       // the JSON itself, not a path
//   if (OxLoadProfileConfig(camera, text) == 0) {
//     OxActivateProfileStreaming(camera);         // the first mode of that size and format
//     OxActivateProfileImageProcessing(camera);   // "ControlMode" "UVC" or "ISP"
//   }
//
// OxGetOSPProfileConfig (OxMaker.h) gives a module's stored profile in the
// same form, and OxDecodeSensorConfig a sensor-configuration image.
#pragma once

#include <orvanesdk/OxExport.h>
#include <orvanesdk/OxMakerTypes.h>
#include <orvanesdk/OxTypes.h>

#include <memory>
#include <string>

class OxCamera;

/// Validates the profile document `text` and keeps it for the two
/// activations. -1 when it is not strict JSON or breaks the schema (the
/// log says where); a profile loaded earlier then stays in use.
ORVANESDK_API int OxLoadProfileConfig(std::shared_ptr<OxCamera> camera, std::string text);
/// Sets the first camera format with the profile's "Width", "Height" and
/// "PixelFormat"; -1 when no format matches or nothing was loaded.
ORVANESDK_API int OxActivateProfileStreaming(std::shared_ptr<OxCamera> camera);
/// Writes the profile's "UVCProfiles" (when "ControlMode" contains "UVC")
/// or "ISPProfiles" (when it contains "ISP") in document order. A value the
/// camera refuses is logged and the pass goes on; 0 once the pass ran.
ORVANESDK_API int OxActivateProfileImageProcessing(std::shared_ptr<OxCamera> camera);

/// Decodes the sensor-configuration image at `configPath` (written by
/// OxExportSensorConfig) into a profile document at `jsonPath`: the device's
/// registers by group ("CameraInfo", "CameraProfile", "ISPProfiles",
/// "ISPHeader"), in register-address order, with "ControlMode" "ISP". A
/// field whose registers the image lacks is left out. Needs no camera.
ORVANESDK_API int OxDecodeSensorConfig(std::string configPath, std::string jsonPath);

/// The ISP property that a member of "ISPProfiles" sets (exact name), or 30
/// for a name that sets none.
ORVANESDK_API OX_ISP_IMAGE_PROPERTIES ProfileNameToISPProperty(std::string name);
/// The UVC control that a member of "UVCProfiles" sets, or 17 (one past
/// OX_UVC_FOCUS) for a name that sets none. "WhiteBalanceMode" and
/// "ExposureMode" set none: they are the automatic flags of the white
/// balance and the exposure.
ORVANESDK_API OX_UVC_IMAGE_PROPERTIES ProfileNameToUVCProperty(std::string name);
