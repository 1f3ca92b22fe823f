// Building blocks of the property register maps: one constructor per kind
// of row, so that a map reads as a list of registers and encodings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "camera/isp/PropertyRegisters.h"

namespace ox::isp::rows {

inline constexpr AutoRule kManual{AutoRule::Never, OX_ISP_EXPOSURE_MODE, 0};

// The exposure time is under automatic control while exposure is
// automatic, its limits while it is not; the gain in every mode but manual.
inline constexpr AutoRule kWhileAutoExposure{AutoRule::WhileModeIs, OX_ISP_EXPOSURE_MODE, 1};
inline constexpr AutoRule kUnlessAutoExposure{AutoRule::UnlessModeIs, OX_ISP_EXPOSURE_MODE, 1};
inline constexpr AutoRule kUnlessManualExposure{AutoRule::UnlessModeIs, OX_ISP_EXPOSURE_MODE, 0};
inline constexpr AutoRule kWhileAutoWhiteBalance{AutoRule::WhileModeIs, OX_ISP_WHITE_BALANCE_MODE,
                                                 1};

inline constexpr uint32_t kWord = 0xFFFF;
inline constexpr uint32_t kLong = 0xFFFFFFFF;
inline constexpr auto k16 = ValueWidth::Bits16;
inline constexpr auto k32 = ValueWidth::Bits32;

// A fixed-point value (F412 and B88 stored with `offset` added).
constexpr PropertyRegister Real(OX_ISP_IMAGE_PROPERTIES property, uint16_t reg, Encoding encoding,
                                int offset, double min, double max, const char* name) {
  return {property, reg,    ValueWidth::Bits16, encoding, offset, nullptr, 0, 0, 0, 0, min, max,
          name,     kManual};
}

// A mode: the word of the value in `map`, ORed with `orWord` when written;
// the bits `readMask` of the register are looked up in `map` when read.
template <size_t N>
constexpr PropertyRegister Modes(OX_ISP_IMAGE_PROPERTIES property, uint16_t reg,
                                 const std::array<uint16_t, N>& map, const char* name,
                                 uint32_t orWord = 0, uint32_t readMask = kWord) {
  return {property,
          reg,
          ValueWidth::Bits16,
          Encoding::Modes,
          0,
          map.data(),
          N,
          orWord,
          readMask,
          0,
          0,
          N - 1,
          name,
          kManual};
}

// A number: `base` + the value shifted left by `shift` when written; the
// bits `mask` shifted right by `shift` when read.
constexpr PropertyRegister Number(OX_ISP_IMAGE_PROPERTIES property, uint16_t reg, ValueWidth width,
                                  uint32_t mask, double min, double max, const char* name,
                                  AutoRule autoRule = kManual, uint32_t base = 0,
                                  uint8_t shift = 0) {
  return {property, reg, width, Encoding::Number, 0, nullptr, 0, base, mask, shift,
          min,      max, name,  autoRule};
}

}  // namespace ox::isp::rows
