// The property layer of the maker's cameras: public integer values in, the
// family's typed accessors out, ranges and defaults from ISPRangesMap.
#include <array>
#include <cmath>
#include <variant>

#include "camera/OxOrvaneCamera.h"
#include "log/OxLogger.h"

namespace {

// Pairs the getter and setter of a property whose accessor takes an int; the public value goes to
// and from them unchanged.
struct IntegerAccessor {
  int (OxOrvaneCamera::*get)(int&, int&);
  int (OxOrvaneCamera::*set)(int);
};

// Pairs the getter and setter of a property whose accessor takes a double; the public integer is
// divided by the range's scale on the way in and multiplied by it on the way out.
struct RealAccessor {
  int (OxOrvaneCamera::*get)(double&, int&);
  int (OxOrvaneCamera::*set)(double);
};

using Accessor = std::variant<IntegerAccessor, RealAccessor>;

// Both macros build the pair from one name, so Get##Name and Set##Name must exist with exactly the
// signatures of the matching struct, or the member pointers do not convert and the table does not
// compile.
#define OX_INTEGER(Name)                                   \
  IntegerAccessor {                                        \
    &OxOrvaneCamera::Get##Name, &OxOrvaneCamera::Set##Name \
  }
#define OX_REAL(Name)                                      \
  RealAccessor {                                           \
    &OxOrvaneCamera::Get##Name, &OxOrvaneCamera::Set##Name \
  }

// The typed accessor pair of each property, indexed by its value.
const std::array<Accessor, 29> kAccessors = {
    OX_REAL(Brightness),                  // OX_ISP_BRIGHTNESS
    OX_REAL(Contrast),                    // OX_ISP_CONTRAST
    OX_REAL(Saturation),                  // OX_ISP_SATURATION
    OX_INTEGER(WhiteBalanceMode),         // OX_ISP_WHITE_BALANCE_MODE
    OX_INTEGER(WhiteBalanceTemperature),  // OX_ISP_WHITE_BALANCE_TEMPERATURE
    OX_INTEGER(ExposureMode),             // OX_ISP_EXPOSURE_MODE
    OX_INTEGER(Exposure),                 // OX_ISP_EXPOSURE_TIME
    OX_INTEGER(ExposureMinimum),          // OX_ISP_EXPOSURE_MIN_TIME
    OX_INTEGER(ExposureMaximum),          // OX_ISP_EXPOSURE_MAX_TIME
    OX_INTEGER(Gain),                     // OX_ISP_GAIN
    OX_REAL(Gamma),                       // OX_ISP_GAMMA
    OX_REAL(Sharpness),                   // OX_ISP_SHARPNESS
    OX_REAL(BacklightCompensation),       // OX_ISP_BACKLIGHT_COMPENSATION
    OX_INTEGER(SpecialEffects),           // OX_ISP_SPECIAL_EFFECT
    OX_REAL(Denoise),                     // OX_ISP_DENOISE
    OX_INTEGER(Flip),                     // OX_ISP_FLIP
    OX_REAL(Pan),                         // OX_ISP_PAN
    OX_REAL(Tilt),                        // OX_ISP_TILT
    OX_REAL(DigitalZoom),                 // OX_ISP_DIGITAL_ZOOM
    OX_INTEGER(FlickMode),                // OX_ISP_FLICK_MODE
    OX_INTEGER(JPEGQuality),              // OX_ISP_JPEG_QUALITY
    OX_INTEGER(TriggerMode),              // OX_ISP_TRIGGER_MODE
    OX_INTEGER(eHDRMode),                 // OX_ISP_EHDR_MODE
    OX_INTEGER(eHDRMinimum),              // OX_ISP_EHDR_EXPOSURE_MIN_NUMBER
    OX_INTEGER(eHDRMaximum),              // OX_ISP_EHDR_EXPOSURE_MAX_NUMBER
    OX_INTEGER(eHDRRatioMin),             // OX_ISP_EHDR_RATIO_MIN
    OX_INTEGER(eHDRRatioMax),             // OX_ISP_EHDR_RATIO_MAX
    OX_REAL(eHDRAtmWeight),               // OX_ISP_EHDR_ATM_WEIGHT
    OX_REAL(eHDRAtmMax),                  // OX_ISP_EHDR_ATM_MAX
};

#undef OX_INTEGER
#undef OX_REAL

// Turns whichever numeric alternative the range value holds into a double, so bounds can be scaled
// alike.
double AsDouble(const ISPPropertyRange::Value& value) {
  return std::visit([](auto number) { return static_cast<double>(number); }, value);
}

// A bound in the public unit: integers as they are, reals times the scale,
// truncated toward zero.
int Scaled(const ISPPropertyRange& range, const ISPPropertyRange::Value& value) {
  // With scale 10, a bound of 2.5 gives 25 and a bound of -1.25 gives -12, since -12.5 is cut
  // toward zero.
  return static_cast<int>(range.scale * AsDouble(value));
}

// Two decimals, halves away from zero.
double TwoDecimals(double value) {
  // 0.456 becomes 45.6, rounds to 46 and returns 0.46; -0.125 becomes -12.5, rounds to -13 and
  // returns -0.13.
  return std::round(value * 100.0) / 100.0;
}

// Negative values and values at or past the table's 29 rows give null instead of indexing out of
// bounds.
const Accessor* AccessorOf(OX_ISP_IMAGE_PROPERTIES prop) {
  if (prop < 0 || static_cast<size_t>(prop) >= kAccessors.size()) return nullptr;
  return &kAccessors[prop];
}

}  // namespace

// With scale 100, a public 50 reaches a real setter as 0.5. The accessor's result and any refusal
// it noted in lastRefusal pass through untouched, so WriteDefault can read the reason.
int OxOrvaneCamera::SetISPImageProcessingPrivate(OX_ISP_IMAGE_PROPERTIES prop,
                                                 ISPPropertyRange range, int value) {
  const Accessor* accessor = AccessorOf(prop);
  if (!accessor) return -1;
  if (const auto* integer = std::get_if<IntegerAccessor>(accessor)) {
    return (this->*integer->set)(value);
  }
  const auto& real = std::get<RealAccessor>(*accessor);
  return (this->*real.set)(static_cast<double>(value) / range.scale);
}

// Integer getters fill value directly; real getters are read into a local double first and scaled
// only on success.
int OxOrvaneCamera::GetISPImageProcessingPrivate(OX_ISP_IMAGE_PROPERTIES prop,
                                                 ISPPropertyRange range, int& value,
                                                 int& autoFlag) {
  const Accessor* accessor = AccessorOf(prop);
  if (!accessor) return -1;
  if (const auto* integer = std::get_if<IntegerAccessor>(accessor)) {
    return (this->*integer->get)(value, autoFlag);
  }
  const auto& real = std::get<RealAccessor>(*accessor);
  double device = 0.0;
  // Cleared first, so a refusal left by an earlier call is not taken as this getter's.
  lastRefusal = Refusal::None;
  const int result = (this->*real.get)(device, autoFlag);
  // A getter the family lacks yields value 0 and -1, not a stale value.
  if (lastRefusal == Refusal::NotProvided) {
    value = 0;
    return -1;
  }
  // The device value is rounded to two decimals before scaling: 1.234 becomes 1.23, times a scale
  // of 10 gives 12.3, truncated to 12.
  if (result == 0) value = static_cast<int>(range.scale * TwoDecimals(device));
  return result;
}

// Only properties with a row in ISPRangesMap reach an accessor; the value is passed on unchecked
// against the row's min and max.
int OxOrvaneCamera::SetISPImageProcessing(OX_ISP_IMAGE_PROPERTIES prop, int value) {
  const auto row = ISPRangesMap.find(prop);
  if (row == ISPRangesMap.end()) {
    OX_ERROR("SetISPImageProcessing failed: PropID: {}", static_cast<int>(prop));
    return -1;
  }
  return SetISPImageProcessingPrivate(prop, row->second, value);
}

int OxOrvaneCamera::GetISPImageProcessing(OX_ISP_IMAGE_PROPERTIES prop, int& value, int& autoFlag) {
  const auto row = ISPRangesMap.find(prop);
  if (row == ISPRangesMap.end()) {
    OX_ERROR("GetISPImageProcessing failed: PropID: {}", static_cast<int>(prop));
    return -1;
  }
  const int result = GetISPImageProcessingPrivate(prop, row->second, value, autoFlag);
  OX_TRACE("GetISPImageProcessing: ret: {}, PropID: {}, Value: {}", result, static_cast<int>(prop),
           value);
  return result;
}

// All four outputs are scaled bounds of the row, except the defaults below; outputs stay untouched
// when the row is missing.
int OxOrvaneCamera::GetISPImageProcessingRange(OX_ISP_IMAGE_PROPERTIES prop, int& min, int& max,
                                               int& step, int& def) {
  const auto row = ISPRangesMap.find(prop);
  if (row == ISPRangesMap.end()) {
    OX_ERROR("GetISPImageProcessingRange failed: PropID: {}", static_cast<int>(prop));
    return -1;
  }
  const ISPPropertyRange& range = row->second;
  min = Scaled(range, range.min);
  max = Scaled(range, range.max);
  step = Scaled(range, range.step);
  def = Scaled(range, range.def);
  if (prop == OX_ISP_FLIP) {
    def = defaultFlip;
  } else if (prop == OX_ISP_EXPOSURE_MIN_TIME || prop == OX_ISP_EXPOSURE_MAX_TIME) {
    int maxTime = 0;
    int minTime = 0;
    // When the exposure file gives no range for this camera's name, size and format, the table's
    // scaled default stays.
    if (GetISPExposureRange(Info().deviceName, maxTime, minTime) == 0) {
      def = prop == OX_ISP_EXPOSURE_MAX_TIME ? maxTime : minTime;
    }
  }
  // Returns 0 once the row exists, whether or not the exposure lookup succeeded.
  return 0;
}
