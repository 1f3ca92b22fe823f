/*
 * Reads and writes the AP1302's eHDR settings through the camera's 16-bit register access. The
 * mode and the exposure-number limits are gated by ModeSupported, which follows the modeGate
 * chosen at construction. The ratio and tone-mapping pairs are gated by the camera's eHDR support
 * alone. Each pair member is described by a PairedSetting record, and GetPaired and SetPaired read
 * the partner register before any write. A refused crossing is logged here, and the camera decides
 * its return code.
 */
#include "camera/isp/EHDRRegisters.h"

#include <string>

#include "camera/OxOrvaneCamera.h"
#include "camera/isp/FixedPoint.h"
#include "camera/isp/ModeMaps.h"
#include "log/OxLogger.h"

namespace {

// AP1302 registers.
constexpr uint16_t kMode = 0x52DE;
constexpr uint16_t kExposureNumbers = 0x71EA;  // bits 2..0 minimum, bits 5..3 maximum
constexpr uint16_t kRatioMin = 0x71EC;
constexpr uint16_t kRatioMax = 0x71EE;
constexpr uint16_t kAtmWeight = 0x532E;
constexpr uint16_t kAtmMax = 0x5342;

constexpr uint16_t kMinimumMask = 0x0007;
constexpr int kMaximumShift = 3;
constexpr uint16_t kMaximumMask = 0x0038;

// For a word of 0x0019 (binary 011001), the minimum is 1 and the maximum 3.
int MinimumNumber(uint16_t word) {
  return word & kMinimumMask;
}
int MaximumNumber(uint16_t word) {
  return (word & kMaximumMask) >> kMaximumShift;
}

}  // namespace

EHDRRegisters::EHDRRegisters(OxOrvaneCamera& camera, WeightRefusal weightRefusal, ModeGate modeGate)
    : camera(camera), weightRefusal(weightRefusal), modeGate(modeGate) {}

namespace {

// True when `supported`; else logs the refusal of `what`.
bool Offered(bool supported, OxCallSite site, const char* what) {
  if (!supported) OX_ERROR_AT(site, "{} is not supported on this device.", what);
  return supported;
}

// The QBI products whose ISP firmware keeps the eHDR mode and numbers.
bool IsEHDRProduct(const std::string& productId) {
  return productId == "0821" || productId == "0822";
}

}  // namespace

// Gates the ratio and tone-mapping settings on the camera's own eHDR support, whatever modeGate
// says.
bool EHDRRegisters::Supported(OxCallSite site, const char* what) const {
  return Offered(camera.IsEHDRSupported(), site, what);
}

bool EHDRRegisters::ModeSupported(OxCallSite site, const char* what) const {
  // With the SensorSupport gate, the mode follows the camera's eHDR support; with any other gate,
  // only the two product IDs below pass.
  if (modeGate == ModeGate::SensorSupport) return Supported(site, what);
  return Offered(IsEHDRProduct(camera.GetProductID()), site, what);
}

int EHDRRegisters::GeteHDRMode(int& value, int& autoFlag) {
  if (!ModeSupported(OX_CALL_SITE, "eHDR Mode")) return -1;
  uint16_t word = 0;
  if (camera.AP1302I2CRead(kMode, word) != 0) return -1;
  const auto mode = ModeOfWord(EHDR_MODE_MAP, word);
  // A register value with no entry in the mode map is logged in hex and returns -1, leaving
  // `value` untouched.
  if (!mode) {
    OX_ERROR("Invalid eHDR mode value: 0x{:04X}", word);
    return -1;
  }
  value = *mode;
  autoFlag = 0;
  return 0;
}

int EHDRRegisters::SeteHDRMode(int value) {
  if (!ModeSupported(OX_CALL_SITE, "eHDR Mode")) return -1;
  // The range check keeps the index into EHDR_MODE_MAP at 0 or 1.
  if (OutOfRange(OX_CALL_SITE, "eHDR Mode", value, 0, 1)) return -1;
  return camera.AP1302I2CWrite(kMode, EHDR_MODE_MAP[value]);
}

int EHDRRegisters::GeteHDRMinimum(int& value, int& autoFlag) {
  if (!ModeSupported(OX_CALL_SITE, "eHDR Min Number")) return -1;
  uint16_t word = 0;
  if (camera.AP1302I2CRead(kExposureNumbers, word) != 0) return -1;
  value = MinimumNumber(word);
  autoFlag = 0;
  return 0;
}

int EHDRRegisters::SeteHDRMinimum(int value) {
  if (!ModeSupported(OX_CALL_SITE, "eHDR Min Number")) return -1;
  if (OutOfRange(OX_CALL_SITE, "eHDR Exposure Min Number", value, 1, 4)) return -1;
  uint16_t word = 0;
  // The word is read first so that the maximum field and the other bits are written back
  // unchanged. A maximum field of 0 refuses every minimum from 1 to 4.
  if (camera.AP1302I2CRead(kExposureNumbers, word) != 0) return -1;
  if (value > MaximumNumber(word)) {
    OX_ERROR(
        "eHDR Exposure Min Number can't set value {} upper than eHDR Exposure Max Number value {}",
        value, MaximumNumber(word));
    return camera.RefuseAsCrossingPartner();
  }
  // Setting 2 on 0x0019 gives (0x0019 & ~0x0007) | 2 = 0x001A.
  return camera.AP1302I2CWrite(kExposureNumbers,
                               static_cast<uint16_t>((word & ~kMinimumMask) | value));
}

int EHDRRegisters::GeteHDRMaximum(int& value, int& autoFlag) {
  if (!ModeSupported(OX_CALL_SITE, "eHDR Max Number")) return -1;
  uint16_t word = 0;
  if (camera.AP1302I2CRead(kExposureNumbers, word) != 0) return -1;
  value = MaximumNumber(word);
  autoFlag = 0;
  return 0;
}

int EHDRRegisters::SeteHDRMaximum(int value) {
  if (!ModeSupported(OX_CALL_SITE, "eHDR Max Number")) return -1;
  if (OutOfRange(OX_CALL_SITE, "eHDR Exposure Max Number", value, 1, 4)) return -1;
  uint16_t word = 0;
  if (camera.AP1302I2CRead(kExposureNumbers, word) != 0) return -1;
  if (value < MinimumNumber(word)) {
    OX_ERROR(
        "eHDR Exposure Max Number can't set value {} lower than eHDR Exposure Min Number value {}",
        value, MinimumNumber(word));
    return camera.RefuseAsCrossingPartner();
  }
  // Setting 4 on 0x0019 clears bits 5..3 and ORs in 4 << 3, giving 0x0021 with the minimum of 1
  // kept.
  return camera.AP1302I2CWrite(
      kExposureNumbers, static_cast<uint16_t>((word & ~kMaximumMask) | value << kMaximumShift));
}

// The ratio and tone-mapping settings come in pairs: the lower one may
// not exceed its partner, the upper one may not fall below it.
template <typename T>
struct EHDRRegisters::PairedSetting {
  const char* what;  // in the not-supported message
  const char* name;  // in the out-of-range message
  T min;
  T max;
  // reg is the register read and written; partnerReg is only read, for the crossing check.
  uint16_t reg;
  uint16_t partnerReg;
  // Selects which comparison SetPaired applies against the partner value.
  bool lower;
  // Logs the refusal of `value` because it would cross `partner`.
  void (*refuseCrossing)(OxCallSite site, T value, T partner);
};

namespace {

const EHDRRegisters::PairedSetting<int> kRatioMinSetting{
    "eHDR Ratio Min",
    "eHDR Ratio Min",
    1,
    128,
    kRatioMin,
    kRatioMax,
    true,
    [](OxCallSite site, int value, int partner) {
      OX_ERROR_AT(site, "eHDR Ratio Min ({}) cannot exceed eHDR Ratio Max ({})", value, partner);
    }};
const EHDRRegisters::PairedSetting<int> kRatioMaxSetting{
    "eHDR Ratio Max",
    "eHDR Ratio Max",
    1,
    128,
    kRatioMax,
    kRatioMin,
    false,
    [](OxCallSite site, int value, int partner) {
      OX_ERROR_AT(site, "eHDR Ratio Max ({}) cannot be less than eHDR Ratio Min ({})", value,
                  partner);
    }};
// The two weight records share everything except the refusal callback, and the two callbacks
// differ only in the logging call they use.
constexpr EHDRRegisters::PairedSetting<double> AtmWeightSetting(void (*refuseCrossing)(OxCallSite,
                                                                                       double,
                                                                                       double)) {
  return {"eHDR ATM Weight", "eHDR ATM Weight", 0.0,  4.0,
          kAtmWeight,        kAtmMax,           true, refuseCrossing};
}
const EHDRRegisters::PairedSetting<double> kAtmWeightSettingTight =
    AtmWeightSetting([](OxCallSite site, double value, double partner) {
      OX_LOG_AT_TIGHT(site, ::spdlog::level::err,
                      "eHDR ATM Weight ({}) cannot exceed eHDR ATM Max ({})", value, partner);
    });
const EHDRRegisters::PairedSetting<double> kAtmWeightSettingSpaced =
    AtmWeightSetting([](OxCallSite site, double value, double partner) {
      OX_ERROR_AT(site, "eHDR ATM Weight ({}) cannot exceed eHDR ATM Max ({})", value, partner);
    });
const EHDRRegisters::PairedSetting<double> kAtmMaxSetting{
    "eHDR ATM Max",
    "eHDR ATM Max",
    1.0,
    8.0,
    kAtmMax,
    kAtmWeight,
    false,
    [](OxCallSite site, double value, double partner) {
      OX_ERROR_AT(site, "eHDR ATM Max ({}) cannot be less than eHDR ATM Weight ({})", value,
                  partner);
    }};

// Ratios are A8.8 words read back as whole numbers; the tone-mapping
// settings A4.12 words.
uint16_t EncodeSetting(int value) {
  return ox::fixed::EncodeA88(static_cast<float>(value));
}
uint16_t EncodeSetting(double value) {
  return ox::fixed::EncodeA412(static_cast<float>(value));
}
void DecodeSetting(uint16_t word, int& value) {
  value = ox::fixed::DecodeA88(word);
}
void DecodeSetting(uint16_t word, double& value) {
  value = ox::fixed::DecodeA412(word);
}

}  // namespace

template <typename T>
int EHDRRegisters::ReadSetting(uint16_t reg, T& value) {
  uint16_t word = 0;
  // A failed read leaves `value` untouched.
  if (camera.AP1302I2CRead(reg, word) != 0) return -1;
  DecodeSetting(word, value);
  return 0;
}

template <typename T>
int EHDRRegisters::GetPaired(OxCallSite site, const PairedSetting<T>& setting, T& value,
                             int& autoFlag) {
  if (!Supported(site, setting.what)) return -1;
  if (ReadSetting(setting.reg, value) != 0) return -1;
  autoFlag = 0;
  return 0;
}

template <typename T>
int EHDRRegisters::SetPaired(OxCallSite site, const PairedSetting<T>& setting, T value) {
  if (!Supported(site, setting.what)) return -1;
  if (OutOfRange(site, setting.name, value, setting.min, setting.max)) return -1;
  // The partner is decoded with the same type as the value, so the comparison uses the units the
  // caller passes.
  T partner{};
  if (ReadSetting(setting.partnerReg, partner) != 0) return -1;
  // A ratio minimum of 16 against a stored maximum of 8 is refused because 16 > 8, and the
  // register is not written. Equal values pass in both directions.
  if (setting.lower ? value > partner : value < partner) {
    setting.refuseCrossing(site, value, partner);
    return camera.RefuseAsCrossingPartner();
  }
  // Reached only after the range and crossing checks; a failed partner read has already returned
  // -1 without writing.
  return camera.AP1302I2CWrite(setting.reg, EncodeSetting(value));
}

int EHDRRegisters::GeteHDRRatioMin(int& value, int& autoFlag) {
  return GetPaired(OX_CALL_SITE, kRatioMinSetting, value, autoFlag);
}

int EHDRRegisters::SeteHDRRatioMin(int value) {
  return SetPaired(OX_CALL_SITE, kRatioMinSetting, value);
}

int EHDRRegisters::GeteHDRRatioMax(int& value, int& autoFlag) {
  return GetPaired(OX_CALL_SITE, kRatioMaxSetting, value, autoFlag);
}

int EHDRRegisters::SeteHDRRatioMax(int value) {
  return SetPaired(OX_CALL_SITE, kRatioMaxSetting, value);
}

int EHDRRegisters::GeteHDRAtmWeight(double& value, int& autoFlag) {
  // GetPaired never calls refuseCrossing, so the tight record serves reads whichever refusal style
  // is set.
  return GetPaired(OX_CALL_SITE, kAtmWeightSettingTight, value, autoFlag);
}

int EHDRRegisters::SeteHDRAtmWeight(double value) {
  return SetPaired(
      OX_CALL_SITE,
      weightRefusal == WeightRefusal::Tight ? kAtmWeightSettingTight : kAtmWeightSettingSpaced,
      value);
}

int EHDRRegisters::GeteHDRAtmMax(double& value, int& autoFlag) {
  return GetPaired(OX_CALL_SITE, kAtmMaxSetting, value, autoFlag);
}

int EHDRRegisters::SeteHDRAtmMax(double value) {
  // An ATM maximum of 2.0 against a weight of 3.0 is refused, since the upper value may not fall
  // below its partner.
  return SetPaired(OX_CALL_SITE, kAtmMaxSetting, value);
}
