#include "camera/isp/PropertyRegisters.h"

#include <array>
#include <type_traits>

#include "camera/isp/FixedPoint.h"
#include "camera/isp/ModeMaps.h"
#include "camera/isp/RangeCheck.h"

namespace ox::isp {
namespace {

constexpr AutoRule kManual{AutoRule::Never, OX_ISP_EXPOSURE_MODE, 0};

constexpr PropertyRegister Real(OX_ISP_IMAGE_PROPERTIES property, uint16_t reg, Encoding encoding,
                                int offset, double min, double max, const char* name) {
  return {property, reg,    ValueWidth::Bits16, encoding, offset, nullptr, 0, 0, 0, min, max,
          name,     kManual};
}

template <size_t N>
constexpr PropertyRegister Modes(OX_ISP_IMAGE_PROPERTIES property, uint16_t reg,
                                 const std::array<uint16_t, N>& map, const char* name) {
  return {property, reg,    ValueWidth::Bits16, Encoding::Modes, 0, map.data(), N, 0, 0, 0, N - 1,
          name,     kManual};
}

constexpr PropertyRegister Number(OX_ISP_IMAGE_PROPERTIES property, uint16_t reg, ValueWidth width,
                                  uint32_t mask, double min, double max, const char* name,
                                  AutoRule autoRule = kManual, uint32_t base = 0) {
  return {property, reg, width, Encoding::Number, 0, nullptr, 0, base, mask,
          min,      max, name,  autoRule};
}

constexpr uint32_t kWord = 0xFFFF;
constexpr uint32_t kLong = 0xFFFFFFFF;
constexpr auto k16 = ValueWidth::Bits16;
constexpr auto k32 = ValueWidth::Bits32;

// The exposure time is under automatic control while exposure is
// automatic, its limits while it is not; the gain in every mode but manual.
constexpr AutoRule kWhileAutoExposure{AutoRule::WhileModeIs, OX_ISP_EXPOSURE_MODE, 1};
constexpr AutoRule kUnlessAutoExposure{AutoRule::UnlessModeIs, OX_ISP_EXPOSURE_MODE, 1};
constexpr AutoRule kUnlessManualExposure{AutoRule::UnlessModeIs, OX_ISP_EXPOSURE_MODE, 0};
constexpr AutoRule kWhileAutoWhiteBalance{AutoRule::WhileModeIs, OX_ISP_WHITE_BALANCE_MODE, 1};

// The trigger mode sits in the low bits of a word that carries 0x0380.
constexpr uint32_t kTriggerBase = 0x0380;
constexpr uint32_t kTriggerModeMask = 0x0003;

// Indexed by the property's value.
constexpr std::array<PropertyRegister, 22> kRows = {
    Real(OX_ISP_BRIGHTNESS, 0x313E, Encoding::F412, 1, -1.0, 1.0, "Brightness"),
    Real(OX_ISP_CONTRAST, 0x3144, Encoding::F412, 5, -5.0, 5.0, "Contrast"),
    Real(OX_ISP_SATURATION, 0x314A, Encoding::F412, 0, 0.0, 5.0, "Saturation"),
    Modes(OX_ISP_WHITE_BALANCE_MODE, 0x3136, AWB_MODE_MAP, "White Balance Mode"),
    Number(OX_ISP_WHITE_BALANCE_TEMPERATURE, 0x3138, k16, kWord, 2300, 15000,
           "White Balance Temperature", kWhileAutoWhiteBalance),
    Modes(OX_ISP_EXPOSURE_MODE, 0x3116, AE_MODE_MAP, "Exposure Mode"),
    Number(OX_ISP_EXPOSURE_TIME, 0x3118, k32, kLong, 1, 1000000, "Exposure Time",
           kWhileAutoExposure),
    Number(OX_ISP_EXPOSURE_MIN_TIME, 0x310C, k32, kLong, 1, 1000000, "Exposure Minimum Time",
           kUnlessAutoExposure),
    Number(OX_ISP_EXPOSURE_MAX_TIME, 0x3110, k32, kLong, 1, 1000000, "Exposure Upper Time",
           kUnlessAutoExposure),
    Number(OX_ISP_GAIN, 0x3124, k16, 0x00FF, 1, 255, "Exposure Gain", kUnlessManualExposure),
    Real(OX_ISP_GAMMA, 0x3150, Encoding::F412, 0, 0.4, 7.9, "Gamma"),
    Real(OX_ISP_SHARPNESS, 0x315C, Encoding::F412, 2, -2.0, 2.0, "Sharpness"),
    Real(OX_ISP_BACKLIGHT_COMPENSATION, 0x3130, Encoding::B88, 15, -15.0, 15.0,
         "Backlight Compensation"),
    Modes(OX_ISP_SPECIAL_EFFECT, 0x3164, EFFECT_MODE_MAP, "Special Effects"),
    Real(OX_ISP_DENOISE, 0x3156, Encoding::F412, 2, -2.0, 2.0, "Denoise"),
    Number(OX_ISP_FLIP, 0x3162, k16, kWord, 0, 3, "Flip"),
    Real(OX_ISP_PAN, 0x316E, Encoding::U88, 0, 0.0, 1.0, "Pan"),
    Real(OX_ISP_TILT, 0x3170, Encoding::U88, 0, 0.0, 1.0, "Tilt"),
    Real(OX_ISP_DIGITAL_ZOOM, 0x3168, Encoding::U88, 0, 1.0, 8.0, "Digital Zoom"),
    Modes(OX_ISP_FLICK_MODE, 0x317C, FLICK_MODE_MAP, "Flick Mode"),
    Number(OX_ISP_JPEG_QUALITY, 0x3180, k16, kWord, 0, 255, "JPEG Quality"),
    Number(OX_ISP_TRIGGER_MODE, 0x317A, k16, kTriggerModeMask, 0, 3, "Trigger Mode", kManual,
           kTriggerBase),
};

constexpr bool RowsFollowThePropertyValues() {
  for (size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].property != static_cast<OX_ISP_IMAGE_PROPERTIES>(i)) return false;
  }
  return true;
}
static_assert(RowsFollowThePropertyValues(), "the row of each property sits at its value");

// The row of `property` when its value is of type T (double for the real
// encodings, int for the others); null otherwise.
template <typename T>
const PropertyRegister* RowOf(OX_ISP_IMAGE_PROPERTIES property) {
  const PropertyRegister* row = FindPropertyRegister(property);
  return row && IsRealEncoding(row->encoding) == std::is_same_v<T, double> ? row : nullptr;
}

uint16_t EncodeReal(const PropertyRegister& row, double value) {
  switch (row.encoding) {
    case Encoding::F412: return fixed::EncodeF412(value, row.offset);
    case Encoding::B88: return fixed::EncodeB88(value, row.offset);
    default: return fixed::EncodeU88(value);
  }
}

void Decode(const PropertyRegister& row, uint32_t raw, double& value) {
  const auto word = static_cast<uint16_t>(raw);
  switch (row.encoding) {
    case Encoding::F412: value = fixed::DecodeF412(word, row.offset); break;
    case Encoding::B88: value = fixed::DecodeB88(word, row.offset); break;
    default: value = fixed::DecodeU88(word); break;
  }
}

// A mode word in no entry of the map leaves `value` as it was.
void Decode(const PropertyRegister& row, uint32_t raw, int& value) {
  if (row.encoding != Encoding::Modes) {
    value = static_cast<int>(raw & row.mask);
  } else if (const auto mode = ModeOfWord(row.modes, row.modeCount, static_cast<uint16_t>(raw))) {
    value = *mode;
  }
}

uint32_t EncodeInteger(const PropertyRegister& row, int value) {
  if (row.encoding == Encoding::Modes) return row.modes[value];
  return row.base + static_cast<uint32_t>(value);
}

// The flag the row's rule gives for the current mode; -1 when the mode
// cannot be read.
int ReadAutoFlag(ValueTransport& transport, const AutoRule& rule, int& flag) {
  if (rule.kind == AutoRule::Never) {
    flag = 0;
    return 0;
  }
  int mode = 0;
  int modeFlag = 0;
  if (GetProperty(transport, rule.mode, mode, modeFlag) != 0) return -1;
  flag = (mode == rule.value) == (rule.kind == AutoRule::WhileModeIs) ? 1 : 0;
  return 0;
}

// Reads the raw value, then the automatic flag, and only then touches the
// outputs.
template <typename T>
int Get(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, T& value, int& autoFlag) {
  const PropertyRegister* row = RowOf<T>(property);
  uint32_t raw = 0;
  int flag = 0;
  if (!row || transport.ReadValue(row->reg, row->width, raw) != 0 ||
      ReadAutoFlag(transport, row->autoRule, flag) != 0) {
    return -1;
  }
  Decode(*row, raw, value);
  autoFlag = flag;
  return 0;
}

int SetInteger(ValueTransport& transport, OxCallSite site, const PropertyRegister& row, int value,
               Bounds bounds) {
  if (OutOfRange(site, row.name, value, static_cast<int>(bounds.min),
                 static_cast<int>(bounds.max))) {
    return -1;
  }
  return transport.WriteValue(row.reg, row.width, EncodeInteger(row, value));
}

}  // namespace

const PropertyRegister* FindPropertyRegister(OX_ISP_IMAGE_PROPERTIES property) {
  if (property < 0 || static_cast<size_t>(property) >= kRows.size()) return nullptr;
  return &kRows[property];
}

bool IsRealEncoding(Encoding encoding) {
  return encoding == Encoding::F412 || encoding == Encoding::U88 || encoding == Encoding::B88;
}

int GetProperty(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, double& value,
                int& autoFlag) {
  return Get(transport, property, value, autoFlag);
}

int GetProperty(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, int& value,
                int& autoFlag) {
  return Get(transport, property, value, autoFlag);
}

int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                double value) {
  const PropertyRegister* row = RowOf<double>(property);
  if (!row || OutOfRange(site, row->name, value, row->min, row->max)) return -1;
  return transport.WriteValue(row->reg, row->width, EncodeReal(*row, value));
}

int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                int value) {
  const PropertyRegister* row = RowOf<int>(property);
  if (!row) return -1;
  return SetInteger(transport, site, *row, value, Bounds{row->min, row->max});
}

int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                int value, Bounds bounds) {
  const PropertyRegister* row = RowOf<int>(property);
  if (!row || row->encoding != Encoding::Number) return -1;
  return SetInteger(transport, site, *row, value, bounds);
}

}  // namespace ox::isp
