// Lens intrinsics as a module stores them: the 40 bytes of its calibration
// registers (0x4800 on) and of the start of its calibration block, every
// number big-endian: width and height on 16 bits, then focal length x and
// y, principal point x and y, radial k1 to k3 and tangential p1 and p2 as
// the 32-bit patterns of the record's fields, moved bit for bit.
//
// The calibration block written to flash is 1024 bytes: those 40 bytes,
// 0xFF up to byte 1007, then the MD5 digest of bytes 0 to 1007.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ox::formats {

inline constexpr size_t kIntrinsicsSize = 40;
inline constexpr size_t kCalibrationBlockSize = 1024;

using IntrinsicsBytes = std::array<uint8_t, kIntrinsicsSize>;

// Whether width and height fit the 16 bits the module keeps them in.
bool IntrinsicsFitModule(const OxIntrinsics& intrinsics);

// The stored bytes of `intrinsics`; width and height must fit (above).
IntrinsicsBytes EncodeIntrinsics(const OxIntrinsics& intrinsics);
// The record of stored bytes; `valid` is left as it was.
void DecodeIntrinsics(const IntrinsicsBytes& bytes, OxIntrinsics& intrinsics);

// The whole calibration block, sealed with its digest.
std::vector<uint8_t> BuildCalibrationBlock(const OxIntrinsics& intrinsics);

}  // namespace ox::formats
