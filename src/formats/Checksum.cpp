#include "formats/Checksum.h"

#include <cstddef>

namespace ox::formats {

namespace {

// Fits any length a Span can describe: a byte adds at most 255, far below
// what a 64-bit sum can hold before it would wrap.
uint64_t ByteSum(ByteSpan bytes) {
  uint64_t sum = 0;
  for (const uint8_t byte : bytes) sum += byte;
  return sum;
}

uint32_t WordSumLittleEndian(ByteSpan bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i) sum += static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
  return sum;
}

}  // namespace

uint32_t ComputeChecksum(ChecksumKind kind, ByteSpan bytes) {
  switch (kind) {
    case ChecksumKind::ByteSum8: return static_cast<uint32_t>(ByteSum(bytes) % 0x100);
    case ChecksumKind::ByteSumMod65535: return static_cast<uint32_t>(ByteSum(bytes) % 0xFFFF);
    case ChecksumKind::WordSum32Le: return WordSumLittleEndian(bytes);
  }
  return 0;
}

}  // namespace ox::formats
