// Profile documents for the tests: a valid profile whose parts a test
// replaces.
#pragma once

#include <string>

namespace profile_test {

// The defaults form a profile that loads and validates. In ISPProfiles, scaled values are in
// tenths: Brightness 5 stands for 0.5 and Gamma 22 for 2.2.
struct ProfileParts {
  std::string controlMode = "ISP";
  std::string cameraProfile =
      R"({"Width": 1280, "Height": 720, "PixelFormat": "UYVY", "Framerate": 30})";
  std::string isp =
      R"({"ExposureMode": 0, "ExposureTime": 20000, "ExposureMinTime": 100,
          "ExposureMaxTime": 40000, "ExposureGain": 16, "WhiteBalanceMode": 0,
          "WhiteBalanceTemperature": 6500, "BacklightCompensation": 0, "Brightness": 5,
          "JpegQual": 80, "Contrast": 40, "Denoise": -10, "SpecialEffectMode": 4, "FlipMode": 3,
          "FlickMode": 2, "Gamma": 22, "Saturation": 25, "Sharpness": 15, "Zoom": 15, "Pan": 3,
          "Tilt": 10})";
  std::string uvc =
      R"({"WhiteBalanceTemperature": 4600, "WhiteBalanceMode": 0, "Brightness": 1,
          "Contrast": 2, "ExposureMode": 0, "ExposureTime": 300, "ExposureGain": 4,
          "Gamma": 100, "Saturation": 3, "Sharpness": 4, "Zoom": 0, "Pan": 0, "Tilt": 0,
          "BacklightCompensation": 1})";
  // This text is placed right after the opening brace, before the fixed members, so each member in
  // it must end with a comma.
  std::string extra;  // further root members, each followed by a comma
};

// ControlMode is inserted between quotes without escaping, so a part containing quotes can add
// further root members. The tests use this to build duplicate members.
inline std::string ProfileText(const ProfileParts& parts = {}) {
  return "{" + parts.extra + R"("ProfileName": "test", "ProductName": "QBS-AR0234",)" +
         R"("GenerateDate": "2026-12-13", "ProfileVersion": "2",)" + R"("ControlMode": ")" +
         parts.controlMode + R"(", "CameraProfile": )" + parts.cameraProfile +
         R"(, "ISPProfiles": )" + parts.isp + R"(, "UVCProfiles": )" + parts.uvc + "}";
}

}  // namespace profile_test
