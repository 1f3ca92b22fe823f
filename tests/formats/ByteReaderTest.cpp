// The byte reader: numbers in both byte orders, byte runs and fixed-width
// texts, and clean failure wherever the bytes run out.
#include "formats/ByteReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ox::ByteSpan;
using ox::formats::ByteReader;

// These five bytes are used by the order tests: 02 03 read little-endian gives 0x0302, and 04 05
// read big-endian gives 0x0405.
const std::vector<uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05};

TEST(ByteReader, NumbersInBothByteOrders) {
  ByteReader reader(kBytes);
  uint8_t u8 = 0;
  uint16_t le16 = 0;
  uint16_t be16 = 0;
  ASSERT_TRUE(reader.ReadU8(u8));
  ASSERT_TRUE(reader.ReadLe16(le16));
  ASSERT_TRUE(reader.ReadBe16(be16));
  EXPECT_EQ(u8, 0x01);
  EXPECT_EQ(le16, 0x0302);
  EXPECT_EQ(be16, 0x0405);
  EXPECT_EQ(reader.Remaining(), 0u);

  uint32_t le32 = 0;
  uint32_t be32 = 0;
  // Fresh readers are needed because the first one has used up all five bytes; a 32-bit read
  // leaves one byte.
  ByteReader little(kBytes);
  ByteReader big(kBytes);
  ASSERT_TRUE(little.ReadLe32(le32));
  ASSERT_TRUE(big.ReadBe32(be32));
  EXPECT_EQ(le32, 0x04030201u);
  EXPECT_EQ(be32, 0x01020304u);
  EXPECT_EQ(big.Position(), 4u);
}

TEST(ByteReader, HighBitsSurviveTheByteOrderSwap) {
  // Bytes with the top bit set must not sign-extend when shifted into place: FF 80 7F FE gives
  // 0xFE7F80FF.
  const std::vector<uint8_t> bytes = {0xFF, 0x80, 0x7F, 0xFE};
  ByteReader reader(bytes);
  uint32_t le32 = 0;
  ASSERT_TRUE(reader.ReadLe32(le32));
  EXPECT_EQ(le32, 0xFE7F80FFu);
}

// One read of each kind, how many bytes it needs, and whether its output
// still holds what it held before the read.
struct Read {
  const char* name;
  size_t size;
  // The function returns whether the read succeeded, and sets its flag when the output still holds
  // its value from before the read.
  bool (*run)(ByteReader& reader, bool& outputUntouched);
};

template <typename Number, bool (ByteReader::*read)(Number&) noexcept>
bool ReadNumber(ByteReader& reader, bool& untouched) {
  // The sentinel is truncated to the number's width (0xAA for u8, 0xAAAA for 16 bits), so any
  // partial write changes it.
  Number value = static_cast<Number>(0xAAAAAAAA);
  const bool done = (reader.*read)(value);
  untouched = value == static_cast<Number>(0xAAAAAAAA);
  return done;
}

const Read kReads[] = {
    {"u8", 1, ReadNumber<uint8_t, &ByteReader::ReadU8>},
    {"le16", 2, ReadNumber<uint16_t, &ByteReader::ReadLe16>},
    {"be16", 2, ReadNumber<uint16_t, &ByteReader::ReadBe16>},
    {"le32", 4, ReadNumber<uint32_t, &ByteReader::ReadLe32>},
    {"be32", 4, ReadNumber<uint32_t, &ByteReader::ReadBe32>},
    {"bytes", 3,
     [](ByteReader& reader, bool& untouched) {
       std::array<uint8_t, 3> copy{0xAA, 0xAA, 0xAA};
       const bool done = reader.ReadBytes(copy);
       untouched = copy == std::array<uint8_t, 3>{0xAA, 0xAA, 0xAA};
       return done;
     }},
    {"view", 3,
     [](ByteReader& reader, bool& untouched) {
       ByteSpan view;
       const bool done = reader.ReadView(3, view);
       // A failed ReadView has to leave the default view in place, with a null data pointer.
       untouched = view.data() == nullptr;
       return done;
     }},
    {"text", 3,
     [](ByteReader& reader, bool& untouched) {
       std::string text = "before";
       const bool done = reader.ReadFixedString(3, text);
       untouched = text == "before";
       return done;
     }},
    {"skip", 3,
     [](ByteReader& reader, bool& untouched) {
       // Skip has no output, so only its return value and the position are checked.
       untouched = true;
       return reader.Skip(3);
     }},
};

TEST(ByteReader, ReadThatDoesNotFitFailsAndChangesNothing) {
  const std::vector<uint8_t> bytes(8, 0x55);
  for (const Read& read : kReads) {
    // Every shortfall, from one byte missing to nothing left, after a first
    // byte already consumed.
    for (size_t available = 0; available < read.size; ++available) {
      // The reader covers 1 + available bytes and the first byte is skipped; for le32 with
      // available 2, two bytes remain, the read needs four and fails, and the position must stay
      // at 1.
      ByteReader reader(ByteSpan(bytes.data(), 1 + available));
      ASSERT_TRUE(reader.Skip(1));
      bool untouched = false;
      EXPECT_FALSE(read.run(reader, untouched)) << read.name << " with " << available << " bytes";
      EXPECT_TRUE(untouched) << read.name;
      EXPECT_EQ(reader.Position(), 1u) << read.name;
      EXPECT_EQ(reader.Remaining(), available) << read.name;
    }
    // With exactly the size needed, the same read succeeds and consumes everything.
    ByteReader exact(ByteSpan(bytes.data(), read.size));
    bool untouched = false;
    EXPECT_TRUE(read.run(exact, untouched)) << read.name;
    EXPECT_EQ(exact.Remaining(), 0u) << read.name;
  }
}

TEST(ByteReader, EmptyAndHugeRequests) {
  ByteReader empty{ByteSpan()};
  uint8_t byte = 0;
  EXPECT_TRUE(empty.Skip(0));
  EXPECT_FALSE(empty.ReadU8(byte));

  // A length taken from the data may be anything; it must not wrap the
  // position around.
  ByteReader reader(kBytes);
  ASSERT_TRUE(reader.Skip(2));
  ByteSpan view;
  // At position 2, adding SIZE_MAX or SIZE_MAX - 1 would wrap around; each request has to fail
  // without moving, and the Skip(3) that follows reaches the end exactly.
  EXPECT_FALSE(reader.Skip(SIZE_MAX));
  EXPECT_FALSE(reader.Skip(SIZE_MAX - 1));
  EXPECT_FALSE(reader.ReadView(SIZE_MAX, view));
  EXPECT_EQ(reader.Position(), 2u);
  EXPECT_TRUE(reader.Skip(3));
}

TEST(ByteReader, ViewsAndCopiesOfByteRuns) {
  ByteReader reader(kBytes);
  ASSERT_TRUE(reader.Skip(1));
  ByteSpan view;
  ASSERT_TRUE(reader.ReadView(2, view));
  // The view points into kBytes at offset 1, which shows that ReadView does not copy.
  EXPECT_EQ(view.data(), kBytes.data() + 1);  // no copy
  EXPECT_EQ(view.size(), 2u);
  std::array<uint8_t, 2> copy{};
  ASSERT_TRUE(reader.ReadBytes(copy));
  EXPECT_EQ(copy, (std::array<uint8_t, 2>{0x04, 0x05}));
}

TEST(ByteReader, FixedStringsStopAtTheFirstZeroAndConsumeTheirField) {
  // The explicit length of 12 keeps the embedded zeros that a C-string constructor would stop at.
  const std::string stored("ZEPS\0\0\0\0FULL", 12);
  const std::vector<uint8_t> bytes(stored.begin(), stored.end());
  ByteReader reader(bytes);
  std::string name;
  std::string full;
  // The 8-byte field is cut at its first zero, "ZEPS", yet all 8 bytes are consumed, so the next
  // read starts at "FULL".
  ASSERT_TRUE(reader.ReadFixedString(8, name));
  EXPECT_EQ(name, "ZEPS");
  ASSERT_TRUE(reader.ReadFixedString(4, full));  // no zero: the whole field
  EXPECT_EQ(full, "FULL");
}

}  // namespace
