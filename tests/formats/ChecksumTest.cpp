// The plain checksums against worked values of the formats that use them.
#include "formats/Checksum.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ox::formats::ChecksumKind;
using ox::formats::ComputeChecksum;

struct Example {
  const char* name;
  ChecksumKind kind;
  std::vector<uint8_t> input;
  uint32_t checksum;
};

TEST(Checksum, WorkedExamples) {
  const std::vector<uint8_t> erasedFixedSection(101, 0xFF);
  std::vector<uint8_t> sumsTo65535(257, 0xFF);  // 257 * 255 = 65535
  std::vector<uint8_t> sumsTo65536 = sumsTo65535;
  sumsTo65536.push_back(1);
  const Example examples[] = {
      // An Intel HEX record (":0300300002337A1E") with its checksum byte
      // sums to 0; without it, to the value that the checksum cancels.
      {"hex record", ChecksumKind::ByteSum8, {0x03, 0x00, 0x30, 0x00, 0x02, 0x33, 0x7A, 0x1E}, 0},
      {"hex record body", ChecksumKind::ByteSum8, {0x03, 0x00, 0x30, 0x00, 0x02, 0x33, 0x7A}, 0xE2},
      // The fixed section of a header read from erased flash.
      {"erased header", ChecksumKind::ByteSumMod65535, erasedFixedSection, 25755},
      // The modulus is 65535: a sum of 65535 gives 0, 65536 gives 1.
      {"sum 65535", ChecksumKind::ByteSumMod65535, sumsTo65535, 0},
      {"sum 65536", ChecksumKind::ByteSumMod65535, sumsTo65536, 1},
      // FX3 words are little-endian and their sum wraps at 32 bits.
      {"fx3 word", ChecksumKind::WordSum32Le, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {"fx3 wrap",
       ChecksumKind::WordSum32Le,
       {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12},
       0x12345679},
      {"fx3 short tail", ChecksumKind::WordSum32Le, {0x01, 0x00, 0x00, 0x00, 0x01, 0x01}, 0x0102},
  };
  for (const Example& example : examples) {
    EXPECT_EQ(ComputeChecksum(example.kind, example.input), example.checksum) << example.name;
  }
}

}  // namespace
