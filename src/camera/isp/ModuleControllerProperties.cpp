// The ISP properties as the maker's module controller keeps them: 16-bit
// big-endian registers in its 0x3100 block, with offsets that keep the
// fixed-point words of the signed properties positive.
#include <array>

#include "camera/isp/ModeMaps.h"
#include "camera/isp/PropertyRows.h"

namespace ox::isp {
namespace {

using namespace rows;

// The trigger mode sits in the low bits of a word that carries 0x0380.
constexpr uint32_t kTriggerBase = 0x0380;
// On read the mask keeps only the two low bits, so the 0x0380 base drops out and modes round-trip:
// writing 2 sends 0x0380 + 2 = 0x0382, and reading 0x0382 masks back to 2.
constexpr uint32_t kTriggerModeMask = 0x0003;

// Each offset is the size of its signed range's minimum, so the stored value is never negative.
// For example, contrast 1.5 with offset 5 becomes 6.5, which packs to 6 x 4096 + 0.5 x 4096 =
// 0x6800. Backlight -15..15 with offset 15 stores 0..30 in the B8.8 high byte, below the 128 at
// which its decoder turns negative. Each mode row's range is 0 to its map's size minus one, taken
// from the map. Rows are found by linear search, so their order has no effect.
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

// The map points into kRows, which lives for the whole process, so the reference handed out below
// never dangles.
constexpr PropertyMap kMap{kRows.data(), kRows.size()};

}  // namespace

// Every call returns the same constant object, so callers may keep the reference and compare it by
// address.
const PropertyMap& ModuleControllerProperties() {
  return kMap;
}

}  // namespace ox::isp
