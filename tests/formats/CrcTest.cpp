// Each CRC against its catalogue check value and the worked values of the
// protocols and images that use it.
#include "formats/Crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

using ox::ByteSpan;
using ox::formats::ComputeCrc;
using ox::formats::Crc;
using ox::formats::CrcKind;
using ox::formats::CrcVariantOf;

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

const CrcKind kKinds[] = {CrcKind::Xmodem16, CrcKind::Jam32, CrcKind::Fx20Image32};

struct Example {
  CrcKind kind;
  std::vector<uint8_t> input;
  uint32_t crc;
};

TEST(Crc, CheckValuesAndWorkedExamples) {
  const Example examples[] = {
      // The catalogue check input "123456789".
      {CrcKind::Xmodem16, Bytes("123456789"), 0x31C3},
      {CrcKind::Jam32, Bytes("123456789"), 0x340BC6D9},
      // Its table look-ups never meet the two altered entries, so it gives
      // the zlib CRC-32's check value.
      {CrcKind::Fx20Image32, Bytes("123456789"), 0xCBF43926},
      // The TI loader's start-application packet 80 01 00 40 ends in the
      // CRC of its one-byte core, stored as E2 51 21 5B.
      {CrcKind::Jam32, {0x40}, 0x5B2151E2},
      // Nothing given: the initial register, after the final step.
      {CrcKind::Xmodem16, {}, 0x0000},
      {CrcKind::Jam32, {}, 0xFFFFFFFF},
      {CrcKind::Fx20Image32, {}, 0x00000000},
      // A first byte 0x90 meets entry 111 and 0x0A entry 245; the zlib
      // CRC-32 of these gives 0x220D7CC9, 0x32D70693 and 0xD04D71FB.
      {CrcKind::Fx20Image32, {0x90}, 0x220D7CD9},
      {CrcKind::Fx20Image32, {0x0A}, 0x32D706B3},
      {CrcKind::Fx20Image32, {0x90, 0x0A}, 0xCDFA619F},
  };
  for (const Example& example : examples) {
    EXPECT_EQ(ComputeCrc(example.kind, example.input), example.crc)
        << CrcVariantOf(example.kind).name << " over " << example.input.size() << " bytes";
  }
}

TEST(Crc, BytesGivenInPiecesGiveTheSameCrc) {
  std::vector<uint8_t> input(300);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 37 + 11);
  const ByteSpan all(input);
  for (const CrcKind kind : kKinds) {
    const uint32_t whole = ComputeCrc(kind, all);
    for (size_t split = 0; split <= input.size(); split += 7) {
      Crc crc(kind);
      crc.Update(all.subspan(0, split)).Update(all.subspan(split));
      ASSERT_EQ(crc.Value(), whole) << CrcVariantOf(kind).name << " split at " << split;
    }
  }
}

TEST(Crc, CrcsCatchASingleBitFlipAnywhere) {
  std::vector<uint8_t> input(64, 0xA5);
  for (const CrcKind kind : kKinds) {
    const uint32_t original = ComputeCrc(kind, input);
    for (size_t bit = 0; bit < input.size() * 8; ++bit) {
      input[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      EXPECT_NE(ComputeCrc(kind, input), original) << CrcVariantOf(kind).name << " bit " << bit;
      input[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
}

// The look-ups of the zlib CRC-32 over `input`: whether one of them lands
// on entry 111 or 245, the two the image variant alters. Until the first
// such look-up the variant's register is the zlib one, so the indices are
// the variant's own up to there.
bool MeetsAlteredEntry(const std::vector<uint8_t>& input) {
  uint32_t reg = 0xFFFFFFFF;
  for (const uint8_t byte : input) {
    const uint32_t index = (reg ^ byte) & 0xFF;
    if (index == 111 || index == 245) return true;
    uint32_t entry = index;
    for (int bit = 0; bit < 8; ++bit) entry = (entry & 1) ? entry >> 1 ^ 0xEDB88320 : entry >> 1;
    reg = entry ^ reg >> 8;
  }
  return false;
}

// Random inputs of every short length, about half of them steered onto the
// altered entries by a byte chosen to meet one.
std::vector<std::vector<uint8_t>> SampleInputs() {
  std::mt19937 random(16);
  std::vector<std::vector<uint8_t>> inputs;
  for (int i = 0; i < 4000; ++i) {
    std::vector<uint8_t> input(static_cast<size_t>(i % 41));
    for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
    if (i % 2 == 0 && !input.empty()) {
      // Make the look-up of a chosen byte land on 111 or 245.
      const size_t at = random() % input.size();
      uint32_t reg = ~crc32(0, input.data(), static_cast<uInt>(at));
      input[at] = static_cast<uint8_t>((reg & 0xFF) ^ (random() % 2 ? 111 : 245));
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

TEST(Crc, Fx20VariantDiffersFromZlibExactlyWhereItMeetsAnAlteredEntry) {
  size_t met = 0;
  for (const std::vector<uint8_t>& input : SampleInputs()) {
    const uint32_t zlib = crc32(0, input.data(), static_cast<uInt>(input.size()));
    const bool meets = MeetsAlteredEntry(input);
    met += meets;
    EXPECT_EQ(ComputeCrc(CrcKind::Fx20Image32, input) != zlib, meets) << input.size() << " bytes";
  }
  EXPECT_GT(met, 2000u);  // the steered half, and some of the rest
}

TEST(Crc, FasterStepsAgreeWithTheByteByByteDefinition) {
  std::vector<std::vector<uint8_t>> inputs = SampleInputs();
  // Long runs of one value keep meeting the same entries.
  for (const uint8_t value : {0x00, 0x90, 0xFF}) inputs.emplace_back(4099, value);
  for (const CrcKind kind : kKinds) {
    for (const std::vector<uint8_t>& input : inputs) {
      ASSERT_EQ(ComputeCrc(kind, input), Crc(kind).UpdateByteByByte(input).Value())
          << CrcVariantOf(kind).name << " over " << input.size() << " bytes";
    }
  }
}

}  // namespace
