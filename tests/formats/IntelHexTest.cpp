// The Intel HEX reader over files that binutils wrote, and over the record
// rules that those files do not exercise.
#include "formats/IntelHex.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ox::formats::IntelHexFault;
using ox::formats::IntelHexResult;
using ox::formats::ParseIntelHex;

constexpr size_t kLimit = 0x80000;

std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(ORVANESDK_TEST_DATA_DIR) + "/fx20/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(IntelHex, FilesMadeByObjcopyReadBackAsTheirBinary) {
  const std::string binary = Fixture("firmware.bin");
  ASSERT_EQ(binary.size(), 1024u);
  const struct {
    const char* file;
    uint64_t lowest;
  } cases[] = {
      {"firmware.hex", 0},
      {"firmware-linear.hex", 0x1000FE00},  // 04 records across 64 KiB, then 05
      {"firmware-segment.hex", 0xFE00},     // an 02 record across 64 KiB, then 03
  };
  for (const auto& each : cases) {
    std::vector<uint8_t> bytes;
    const IntelHexResult result = ParseIntelHex(Fixture(each.file), kLimit, bytes);
    ASSERT_EQ(result.fault, IntelHexFault::None) << each.file << " line " << result.line;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary) << each.file;
    EXPECT_EQ(result.lowest, each.lowest) << each.file;
    EXPECT_EQ(result.highest, each.lowest + 1023) << each.file;
  }
}

TEST(IntelHex, DosLineEndsAndBlankLinesAreAccepted) {
  std::string text;
  for (const char c : Fixture("firmware.hex"))
    text += c == '\n' ? std::string("\r\n\r\n") : std::string(1, c);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseIntelHex(text, kLimit, bytes).fault, IntelHexFault::None);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Fixture("firmware.bin"));
}

TEST(IntelHex, GapsAreErasedFlashAndALaterByteWins) {
  // Bytes at 0x0000 and 0x0010 only; then 0x0000 written again.
  const std::string text =
      ":0100000011EE\n"
      ":0100100022CD\n"
      ":0100000033CC\n"
      ":00000001FF\n"
      ":0100200044FF\n";  // after the end: never read, though its checksum is wrong
  std::vector<uint8_t> bytes;
  const IntelHexResult result = ParseIntelHex(text, kLimit, bytes);
  ASSERT_EQ(result.fault, IntelHexFault::None);
  std::vector<uint8_t> expected(0x11, 0xFF);
  expected[0x00] = 0x33;
  expected[0x10] = 0x22;
  EXPECT_EQ(bytes, expected);
}

TEST(IntelHex, TheLimitBoundsTheSpanWhereverTheDataLies) {
  // 0x10 bytes at 0x0007FFF0 and one at 0: exactly 0x80000 bytes.
  const std::string fits =
      ":020000040007F3\n"
      ":10FFF000000102030405060708090A0B0C0D0E0F89\n"
      ":020000040000FA\n"
      ":0100000000FF\n";
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseIntelHex(fits, kLimit, bytes).fault, IntelHexFault::None);
  EXPECT_EQ(bytes.size(), kLimit);
  // One byte more, far away: refused at that record, before any memory is
  // spent on the gap.
  const std::string far = fits + ":02000004FFFFFC\n:01FFFF000001\n";
  const IntelHexResult result = ParseIntelHex(far, kLimit, bytes);
  EXPECT_EQ(result.fault, IntelHexFault::RangeTooLarge);
  EXPECT_EQ(result.line, 6u);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
