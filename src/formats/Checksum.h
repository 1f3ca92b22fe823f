// The plain checksums (sums of bytes or words) of the stored formats, each
// defined once.
#pragma once

#include <cstdint>

#include "common/Span.h"

namespace ox::formats {

enum class ChecksumKind {
  // Bytes summed modulo 256. An Intel HEX record stores the value that
  // brings the sum of its bytes to 0.
  ByteSum8,
  // Bytes summed modulo 65535 (0xFFFF, not 0x10000): the checksums of the
  // boot-data headers. The result is never 0xFFFF, which marks a header
  // that was never written.
  ByteSumMod65535,
  // Little-endian 32-bit words summed with wrap-around: FX3 images. A last
  // word of fewer than four bytes counts as if padded with zeros.
  WordSum32Le,
};

uint32_t ComputeChecksum(ChecksumKind kind, ByteSpan bytes);

}  // namespace ox::formats
