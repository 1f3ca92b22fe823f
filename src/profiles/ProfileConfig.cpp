/*
 * Applies a profile document to a camera in steps. LoadProfileConfig parses the text and keeps the
 * document. ActivateProfileStreaming then picks the camera format that matches the document's
 * CameraProfile. ActivateProfileImageProcessing writes either the UVC or the ISP values, and
 * ControlMode picks which. Both activation calls fail until a document has been loaded, and a
 * failed load keeps any earlier document. Values are written one member at a time, so an unknown
 * or non-integer member is logged and skipped without stopping the rest.
 */
#include "profiles/ProfileConfig.h"

#include <cstring>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "log/OxLogger.h"
#include "profiles/ProfileDocument.h"
#include "profiles/ProfileNames.h"

namespace {

constexpr int kMaxFPSLimit = 255;

bool Contains(const char* text, const char* part) {
  return std::strstr(text, part) != nullptr;
}

bool IsEHDRProperty(OX_ISP_IMAGE_PROPERTIES property) {
  // Works only while the eHDR properties lie next to each other in the enum, from OX_ISP_EHDR_MODE
  // to OX_ISP_EHDR_ATM_MAX.
  return property >= OX_ISP_EHDR_MODE && property <= OX_ISP_EHDR_ATM_MAX;
}

// Members the schema leaves undeclared ("Hue", "TriggerMode", the eHDR tone
// mapping) may hold anything; only 32-bit integers are written.
bool IsWritable(const char* name, const rapidjson::Value& value) {
  if (value.IsInt()) return true;
  OX_ERROR_PLAIN("Profile value of {} is not a 32-bit integer, skipping", name);
  return false;
}

}  // namespace

ProfileConfig::ProfileConfig(OxOrvaneCamera& owner) : ownerCamera(&owner) {}

ProfileConfig::~ProfileConfig() = default;

int ProfileConfig::LoadProfileConfig(std::string text) {
  auto loaded = std::make_unique<rapidjson::Document>();
  // The text is parsed into a fresh document that replaces the held one only on success.
  if (!ox::profiles::ReadProfileDocument(text, *loaded)) return -1;
  document = std::move(loaded);
  return 0;
}

int ProfileConfig::ActivateProfileStreaming() {
  if (!document) {
    OX_ERROR_PLAIN("Document holder is not initialized");
    return -1;
  }
  std::vector<OxFormat> formats;
  // Only a negative result counts as failure.
  if (ownerCamera->GetFormatList(formats) < 0) {
    OX_ERROR_PLAIN("Get format list failed");
    return -1;
  }
  const auto profile = document->FindMember("CameraProfile");
  if (profile == document->MemberEnd()) {
    OX_ERROR_PLAIN("Camera profile is not found");
    return -1;
  }
  const std::string pixelFormat = profile->value["PixelFormat"].GetString();
  const int width = profile->value["Width"].GetInt();
  const int height = profile->value["Height"].GetInt();
  OX_LOG_PLAIN(::spdlog::level::trace, "osp profile width: {}, height: {}, format: {}", width,
               height, pixelFormat);
  for (const OxFormat& format : formats) {
    const char* name = ProfilePixelFormatName(format.format);
    OX_LOG_PLAIN(::spdlog::level::trace, "format width: {}, height: {}, format: {}", format.width,
                 format.height, name);
    // The first format matching width, height and format name wins. Frame rate is not compared, so
    // when formats differ only in rate, list order decides. SetFormat's result is not checked
    // before 0 is returned.
    if (format.width == width && format.height == height && pixelFormat == name) {
      ownerCamera->SetFormat(format);
      return 0;
    }
  }
  OX_ERROR_PLAIN("Format is not found");
  return -1;
}

int ProfileConfig::ActivateProfileImageProcessing() {
  if (!document) {
    OX_ERROR_PLAIN("Document holder is not initialized");
    return -1;
  }
  const auto mode = document->FindMember("ControlMode");
  const auto uvc = document->FindMember("UVCProfiles");
  const auto isp = document->FindMember("ISPProfiles");
  if (mode == document->MemberEnd() || uvc == document->MemberEnd() ||
      isp == document->MemberEnd()) {
    OX_ERROR_PLAIN("Control mode, UVC profiles or ISP profiles is not found");
    return -1;
  }
  const char* controlMode = mode->value.GetString();
  OX_LOG_PLAIN(::spdlog::level::trace, "contorlMode: {}", controlMode);
  // UVC is tested first, so a mode containing both words writes the UVC values. A mode containing
  // neither writes nothing and still returns 0.
  if (Contains(controlMode, "UVC")) {
    WriteUVCValues(uvc->value);
  } else if (Contains(controlMode, "ISP")) {
    WriteISPValues(isp->value);
  }
  return 0;
}

void ProfileConfig::WriteUVCValues(const rapidjson::Value& values) {
  // The two modes are no controls of their own: they are the automatic
  // flags of the white balance and the exposure.
  const int whiteBalanceMode = values["WhiteBalanceMode"].GetInt();
  const int exposureMode = values["ExposureMode"].GetInt();
  for (const auto& member : values.GetObject()) {
    const char* name = member.name.GetString();
    if (std::strcmp(name, "WhiteBalanceMode") == 0 || std::strcmp(name, "ExposureMode") == 0) {
      continue;
    }
    const OX_UVC_IMAGE_PROPERTIES prop = ProfileNameToUVCProperty(name);
    if (prop == kNoUVCProperty) {
      OX_ERROR_PLAIN("UVC profile name is not found {}", name);
      continue;
    }
    if (!IsWritable(name, member.value)) continue;
    const int value = member.value.GetInt();
    // Only white balance and exposure carry a flag. For example, a WhiteBalanceMode of 1 goes out
    // with the OX_UVC_WHITE_BALANCE value.
    const int flag = prop == OX_UVC_WHITE_BALANCE ? whiteBalanceMode
                     : prop == OX_UVC_EXPOSURE    ? exposureMode
                                                  : 0;
    ownerCamera->SetUVCImageProcessing(prop, value, flag);
    OX_LOG_PLAIN(::spdlog::level::trace, "uvc_profile name: {}, value: {}", name, value);
  }
}

void ProfileConfig::WriteISPValues(const rapidjson::Value& values) {
  for (const auto& member : values.GetObject()) {
    const char* name = member.name.GetString();
    // MaxFPS skips the property table. 1 to 255 is applied, a value above 255 is logged, and 0 or
    // a negative value is ignored without a message.
    if (std::strcmp(name, "MaxFPS") == 0) {
      const int fps = member.value.GetInt();
      if (fps > kMaxFPSLimit) {
        OX_ERROR_PLAIN("MaxFPS value {} is out of valid range (1-255), skipping", fps);
      } else if (fps > 0) {
        ownerCamera->SetMaxFPS(static_cast<uint8_t>(fps));
        OX_LOG_PLAIN(::spdlog::level::trace, "Setting MaxFPS to: {}", fps);
      }
      continue;
    }
    const OX_ISP_IMAGE_PROPERTIES prop = ProfileNameToISPProperty(name);
    if (prop == kNoISPProperty) {
      OX_ERROR_PLAIN("ISP profile name is not found {}", name);
      continue;
    }
    // On a camera without eHDR, the eHDR members are skipped with only a trace message, and the
    // other members are still written.
    if (IsEHDRProperty(prop) && !ownerCamera->IsEHDRSupported()) {
      OX_LOG_PLAIN(::spdlog::level::trace,
                   "Skipping EHDR profile {}: EHDR not supported on this device", name);
      continue;
    }
    if (!IsWritable(name, member.value)) continue;
    const int value = member.value.GetInt();
    ownerCamera->SetISPImageProcessing(prop, value);
    OX_LOG_PLAIN(::spdlog::level::trace, "isp_profile name: {}, value: {}", name, value);
  }
}
