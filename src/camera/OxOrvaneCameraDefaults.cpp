// Restoring the default of every ISP property of the maker's cameras.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "log/OxLogger.h"

namespace {

// eHDR first and the automatic modes last: several families check one
// value against another, and an automatic mode goes on after its manual
// values are in place.
constexpr std::array<OX_ISP_IMAGE_PROPERTIES, 29> kDefaultOrder = {
    OX_ISP_EHDR_ATM_MAX,
    OX_ISP_EHDR_ATM_WEIGHT,
    OX_ISP_EHDR_RATIO_MAX,
    OX_ISP_EHDR_RATIO_MIN,
    OX_ISP_EHDR_EXPOSURE_MAX_NUMBER,
    OX_ISP_EHDR_EXPOSURE_MIN_NUMBER,
    OX_ISP_EHDR_MODE,
    OX_ISP_TRIGGER_MODE,
    OX_ISP_FLIP,
    OX_ISP_SPECIAL_EFFECT,
    OX_ISP_GAMMA,
    OX_ISP_TILT,
    OX_ISP_PAN,
    OX_ISP_DIGITAL_ZOOM,
    OX_ISP_JPEG_QUALITY,
    OX_ISP_FLICK_MODE,
    OX_ISP_DENOISE,
    OX_ISP_SHARPNESS,
    OX_ISP_SATURATION,
    OX_ISP_CONTRAST,
    OX_ISP_BRIGHTNESS,
    OX_ISP_BACKLIGHT_COMPENSATION,
    OX_ISP_WHITE_BALANCE_TEMPERATURE,
    OX_ISP_WHITE_BALANCE_MODE,
    OX_ISP_GAIN,
    OX_ISP_EXPOSURE_MAX_TIME,
    OX_ISP_EXPOSURE_MIN_TIME,
    OX_ISP_EXPOSURE_TIME,
    OX_ISP_EXPOSURE_MODE,
};

// The settings whose setters refuse a value that would cross the other's:
// the lower one may not exceed the upper one.
constexpr std::array<std::pair<OX_ISP_IMAGE_PROPERTIES, OX_ISP_IMAGE_PROPERTIES>, 3>
    kCrossCheckedPairs = {{
        {OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, OX_ISP_EHDR_EXPOSURE_MAX_NUMBER},
        {OX_ISP_EHDR_RATIO_MIN, OX_ISP_EHDR_RATIO_MAX},
        {OX_ISP_EHDR_ATM_WEIGHT, OX_ISP_EHDR_ATM_MAX},
    }};

std::optional<OX_ISP_IMAGE_PROPERTIES> PartnerOf(OX_ISP_IMAGE_PROPERTIES prop) {
  for (const auto& [lower, upper] : kCrossCheckedPairs) {
    if (prop == lower) return upper;
    if (prop == upper) return lower;
  }
  return std::nullopt;
}

bool IsEHDRProperty(OX_ISP_IMAGE_PROPERTIES prop) {
  return prop >= OX_ISP_EHDR_MODE && prop <= OX_ISP_EHDR_ATM_MAX;
}

void LogUnwritten(OX_ISP_IMAGE_PROPERTIES prop) {
  OX_ERROR_PLAIN("SetISPImageProcessingDefault failed: PropID: {}", static_cast<int>(prop));
}

}  // namespace

int OxOrvaneCamera::WriteDefault(OX_ISP_IMAGE_PROPERTIES prop) {
  int value = defaultFlip;
  if (prop != OX_ISP_FLIP) {
    int min = 0;
    int max = 0;
    int step = 0;
    GetISPImageProcessingRange(prop, min, max, step, value);
  }
  lastRefusal = Refusal::None;
  return SetISPImageProcessing(prop, value);
}

int OxOrvaneCamera::SetISPImageProcessingDefault() {
  OX_TRACE("SetISPImageProcessingDefault");
  const bool usb = Info().interfaceType == OX_CAMERA_INTERFACE_USB;
  const bool eHDR = IsEHDRSupported();
  // The order keeps each pair apart as long as the current values allow;
  // a default refused because its partner still holds an older value
  // waits here until the partner has its default.
  std::vector<OX_ISP_IMAGE_PROPERTIES> waiting;
  bool allWritten = true;
  const auto unwritten = [&](OX_ISP_IMAGE_PROPERTIES prop) {
    LogUnwritten(prop);
    allWritten = false;
  };
  for (const auto prop : kDefaultOrder) {
    if (prop == OX_ISP_JPEG_QUALITY && !usb) continue;
    if (prop == OX_ISP_TRIGGER_MODE && usb) continue;
    if (IsEHDRProperty(prop) && !eHDR) continue;
    if (WriteDefault(prop) != 0) {
      if (lastRefusal == Refusal::CrossesPartner) {
        OX_DEBUG("PropID: {} is written again after its partner", static_cast<int>(prop));
        waiting.push_back(prop);
      } else {
        unwritten(prop);
      }
      continue;
    }
    const auto waited = std::find(waiting.begin(), waiting.end(), PartnerOf(prop));
    if (waited == waiting.end()) continue;
    const OX_ISP_IMAGE_PROPERTIES partner = *waited;
    waiting.erase(waited);
    if (WriteDefault(partner) != 0) unwritten(partner);
  }
  // Still waiting: the partner's own default could not be written.
  std::for_each(waiting.begin(), waiting.end(), unwritten);
  return allWritten ? 0 : -1;
}
