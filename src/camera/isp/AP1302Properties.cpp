// The ISP properties in the AP1302's own register map, as QBI modules
// expose it: 16-bit words, signed fixed-point values in two's complement
// (no offsets), and mode registers whose upper bits carry fixed control
// bits around the mode in their low nibble.
#include <array>

#include "camera/isp/ModeMaps.h"
#include "camera/isp/PropertyRows.h"

namespace ox::isp {
namespace {

using namespace rows;

constexpr uint32_t kLowNibble = 0x000F;
// Written with the automatic-exposure and automatic-white-balance modes.
constexpr uint32_t kExposureModeBits = 0x0290;
constexpr uint32_t kWhiteBalanceModeBits = 0x1150;
// The gain is the high byte of its register.
constexpr uint32_t kGainMask = 0xFF00;
constexpr uint8_t kGainShift = 8;
// The flip is the low two bits; the JPEG quality the low byte of a word
// written with 0x4400.
constexpr uint32_t kFlipMask = 0x0003;
constexpr uint32_t kJPEGQualityMask = 0x00FF;
constexpr uint32_t kJPEGQualityBase = 0x4400;

// The exposure limits (0x2024, 0x2028) are read and written over the
// bridge's I2C tunnel rather than natively (the QBI transport knows them).
constexpr std::array<PropertyRegister, 21> kRows = {
    Modes(OX_ISP_EXPOSURE_MODE, 0x5002, AE_MODE_MAP, "Exposure Mode", kExposureModeBits,
          kLowNibble),
    Number(OX_ISP_EXPOSURE_TIME, 0x500C, k32, kLong, 1, 1000000, "Exposure Time",
           kWhileAutoExposure),
    Number(OX_ISP_EXPOSURE_MIN_TIME, 0x2024, k32, kLong, 1, 1000000, "Exposure Time",
           kUnlessAutoExposure),
    Number(OX_ISP_EXPOSURE_MAX_TIME, 0x2028, k32, kLong, 1, 1000000, "Exposure Time",
           kUnlessAutoExposure),
    Number(OX_ISP_GAIN, 0x5006, k16, kGainMask, 1, 255, "Gain", kUnlessManualExposure, 0,
           kGainShift),
    Real(OX_ISP_BACKLIGHT_COMPENSATION, 0x501A, Encoding::S88, 0, -15.0, 15.0,
         "Backlight Compensation"),
    Modes(OX_ISP_WHITE_BALANCE_MODE, 0x5100, AWB_MODE_MAP, "White Balance Mode",
          kWhiteBalanceModeBits, kLowNibble),
    Number(OX_ISP_WHITE_BALANCE_TEMPERATURE, 0x510A, k16, kWord, 2300, 15000,
           "White Balance Temperature", kWhileAutoWhiteBalance),
    Real(OX_ISP_BRIGHTNESS, 0x7000, Encoding::F412, 0, -1.0, 1.0, "Brightness"),
    Real(OX_ISP_CONTRAST, 0x7002, Encoding::F412, 0, -5.0, 5.0, "Contrast"),
    Real(OX_ISP_SATURATION, 0x7006, Encoding::F412, 0, 0.0, 5.0, "Saturation"),
    Real(OX_ISP_GAMMA, 0x700A, Encoding::F412, 0, 0.4, 7.9, "Gamma"),
    Real(OX_ISP_DENOISE, 0x700C, Encoding::F412, 0, -2.0, 2.0, "Denoise"),
    Real(OX_ISP_SHARPNESS, 0x7010, Encoding::F412, 0, -2.0, 2.0, "Sharpness"),
    Number(OX_ISP_FLIP, 0x100C, k16, kFlipMask, 0, 3, "Flip"),
    Real(OX_ISP_DIGITAL_ZOOM, 0x1010, Encoding::U88, 0, 1.0, 8.0, "Digital Zoom"),
    Modes(OX_ISP_SPECIAL_EFFECT, 0x1016, EFFECT_MODE_MAP, "Special Effects", 0, kLowNibble),
    Number(OX_ISP_JPEG_QUALITY, 0x1018, k16, kJPEGQualityMask, 0, 255, "JPEG Quality", kManual,
           kJPEGQualityBase),
    Real(OX_ISP_PAN, 0x118C, Encoding::U88, 0, 0.0, 1.0, "Pan"),
    Real(OX_ISP_TILT, 0x118E, Encoding::U88, 0, 0.0, 1.0, "Tilt"),
    Modes(OX_ISP_FLICK_MODE, 0x5440, FLICK_MODE_MAP, "Flick Mode"),
};

constexpr PropertyMap kMap{kRows.data(), kRows.size()};

}  // namespace

const PropertyMap& AP1302Properties() {
  return kMap;
}

}  // namespace ox::isp
