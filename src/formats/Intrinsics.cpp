/*
 * Packs lens intrinsics into the module's 40 big-endian bytes and unpacks them again. It builds
 * the 1024-byte calibration block by placing those bytes at its start and sealing it with the MD5
 * of every byte before the digest.
 */
#include "formats/Intrinsics.h"

#include <algorithm>
#include <cstring>

#include "common/ByteOrder.h"
#include "formats/Md5.h"

namespace ox::formats {

namespace {

// 1008: the digest fills the last 16 bytes of the block and covers bytes 0 to 1007.
constexpr size_t kDigestOffset = kCalibrationBlockSize - 16;

// The real fields after width and height, in stored order.
float OxIntrinsics::*const kRealFields[] = {
    &OxIntrinsics::focalLengthX,    &OxIntrinsics::focalLengthY, &OxIntrinsics::principalPointX,
    &OxIntrinsics::principalPointY, &OxIntrinsics::radialK1,     &OxIntrinsics::radialK2,
    &OxIntrinsics::radialK3,        &OxIntrinsics::tangentialP1, &OxIntrinsics::tangentialP2,
};

// Two big-endian halves, high half first, make the big-endian 32-bit form.
void StoreBig32(uint8_t* bytes, uint32_t value) {
  StoreBig16(bytes, static_cast<uint16_t>(value >> 16));
  StoreBig16(bytes + 2, static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace

bool IntrinsicsFitModule(const OxIntrinsics& intrinsics) {
  const auto fits = [](int32_t value) { return value >= 0 && value <= 0xFFFF; };
  return fits(intrinsics.width) && fits(intrinsics.height);
}

IntrinsicsBytes EncodeIntrinsics(const OxIntrinsics& intrinsics) {
  IntrinsicsBytes bytes{};
  StoreBig16(bytes.data(), static_cast<uint16_t>(intrinsics.width));
  StoreBig16(bytes.data() + 2, static_cast<uint16_t>(intrinsics.height));
  uint8_t* out = bytes.data() + 4;
  for (const auto field : kRealFields) {
    uint32_t bits = 0;
    // memcpy moves the float's bit pattern into an integer without converting its value.
    std::memcpy(&bits, &(intrinsics.*field), sizeof bits);
    StoreBig32(out, bits);
    out += 4;
  }
  return bytes;
}

void DecodeIntrinsics(const IntrinsicsBytes& bytes, OxIntrinsics& intrinsics) {
  intrinsics.width = LoadBig16(bytes.data());
  intrinsics.height = LoadBig16(bytes.data() + 2);
  const uint8_t* in = bytes.data() + 4;
  for (const auto field : kRealFields) {
    const uint32_t bits = LoadBig32(in);
    std::memcpy(&(intrinsics.*field), &bits, sizeof bits);
    in += 4;
  }
}

std::vector<uint8_t> BuildCalibrationBlock(const OxIntrinsics& intrinsics) {
  std::vector<uint8_t> block(kCalibrationBlockSize, 0xFF);
  const IntrinsicsBytes stored = EncodeIntrinsics(intrinsics);
  std::copy(stored.begin(), stored.end(), block.begin());
  const Md5Digest digest = ComputeMd5(ByteSpan(block.data(), kDigestOffset));
  std::copy(digest.begin(), digest.end(), block.begin() + kDigestOffset);
  return block;
}

}  // namespace ox::formats
