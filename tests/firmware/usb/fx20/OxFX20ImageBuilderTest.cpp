// The FX20 image builder through its public interface: the combined image's
// layout byte for byte, the round trip through a file, the images and HEX
// files it refuses (with its result codes and messages), and that a refused
// load changes nothing.
#include <orvanesdk/OxFirmware.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/Crc.h"
#include "support/TempDir.h"

namespace {

using ox::formats::ComputeCrc;
using ox::formats::CrcKind;
using Result = OxFX20BuildResult;

// Each byte is (i * 131 + seed) >> 3, cut to a char. Different seeds give different contents of
// the same length.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) >> 3);
  return bytes;
}

// Each char is cast through uint8_t before shifting, so bytes of 0x80 and above do not sign-extend
// into the higher bits.
uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

uint16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

// This overwrites four bytes in place, so at + 4 must not exceed the string's size.
void PutLe32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The CRC is Fx20Image32, taken over `length` bytes starting at `from`.
uint32_t CrcOf(const std::string& bytes, size_t from, size_t length) {
  return ComputeCrc(CrcKind::Fx20Image32,
                    ox::ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()) + from, length));
}

// Makes the header and image CRCs right again after a change, so that the
// check behind them is the one that answers.
void Resign(std::string& image) {
  // The header CRC at offset 28 covers bytes 0 to 27. It is written first because the image CRC in
  // the last four bytes covers it too.
  PutLe32(image, 28, CrcOf(image, 0, 28));
  PutLe32(image, image.size() - 4, CrcOf(image, 0, image.size() - 4));
}

class FX20ImageBuilder : public ::testing::Test {
 protected:
  FX20ImageBuilder() {
    // Every validation message is stored with its error flag, in order, so tests read the latest
    // one with messages.back().
    builder.setValidationCallback([this](const std::string& message, bool isError) {
      messages.emplace_back(message, isError);
    });
  }

  // Builds an image of the parts given (empty: left out) and returns it.
  std::string BuildImage(const std::string& fpga, const std::string& fx20) {
    // A separate builder makes the image, so the fixture's builder and its messages stay
    // untouched.
    OxFX20ImageBuilder maker;
    if (!fpga.empty()) {
      EXPECT_EQ(maker.loadFpgaBitstream(dir.Write("fpga.bit", fpga)), Result::Success);
    }
    if (!fx20.empty()) {
      EXPECT_EQ(maker.loadFx20Firmware(dir.Write("fx20.bin", fx20)), Result::Success);
    }
    // Every call writes the same image.img, so each call replaces the previous one.
    EXPECT_EQ(maker.buildCombinedImage(dir.Path() + "/image.img"), Result::Success);
    return dir.Read("image.img");
  }

  TempDir dir;
  OxFX20ImageBuilder builder;
  std::vector<std::pair<std::string, bool>> messages;
};

TEST_F(FX20ImageBuilder, BothPartsAreLaidOutInPaddedSections) {
  const std::string fpga = Pattern(10000, 1);
  const std::string fx20 = Pattern(20000, 2);
  builder.setDeviceFamily("A-FAMILY-NAME-LONGER-THAN-15");
  ASSERT_EQ(builder.loadFpgaBitstream(dir.Write("fpga.bit", fpga)), Result::Success);
  ASSERT_EQ(builder.loadFx20Firmware(dir.Write("fx20.bin", fx20)), Result::Success);
  const std::string path = dir.Path() + "/image.img";
  ASSERT_EQ(builder.buildCombinedImage(path), Result::Success);
  const std::string image = dir.Read("image.img");

  // Each section is 32 bytes of header plus its data, padded to a multiple of 4096. The FPGA
  // section is 10032 bytes padded to 12288, and the FX20 section is 20032 bytes padded to 20480.
  // With the 64-byte main header and the 4-byte CRC, the total is 64 + 12288 + 20480 + 4 = 32836.
  ASSERT_EQ(image.size(), 32836u);
  EXPECT_EQ(builder.getImageSize(), 32836u);
  // Byte 6 holds the contents bits. It is 3 with both parts here, 2 with the firmware alone, and
  // an image with 0 is refused.
  EXPECT_EQ(image.substr(0, 8), std::string("02XF\x00\x01\x03\x00", 8));
  // The fields are the total size, then the FPGA section's offset and length, then the FX20
  // section's offset and length. 12352 is 64 + 12288.
  const uint32_t header[] = {32836, 64, 10032, 12352, 20032};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Le32(image, 8 + 4 * i), header[i]) << "field " << i;
  EXPECT_EQ(Le32(image, 28), CrcOf(image, 0, 28));
  // The family name is cut to 15 characters and ends with a NUL in a 16-byte field at offset 32.
  EXPECT_EQ(image.substr(32, 16), std::string("A-FAMILY-NAME-L\0", 16));
  EXPECT_EQ(image.size() - 4, 12352u + 20480u);
  EXPECT_EQ(Le32(image, image.size() - 4), CrcOf(image, 0, image.size() - 4));
  // A date of the form 2026-12-13, then zeros.
  EXPECT_EQ(image[52], '-');
  EXPECT_EQ(image[55], '-');
  // The date fills bytes 48 to 57, and zeros run up to the first section at 64.
  EXPECT_EQ(image.substr(58, 6), std::string(6, '\0'));

  // Each section header holds, in this order: a 4-byte magic, the data size, the data CRC, the
  // start address, a 16-bit transfer size, a 16-bit 1, and a 12-byte NUL-padded name. The data
  // follows it.
  const struct {
    size_t at;
    const std::string& data;
    const char* magic;
    uint32_t startAddress;
    uint16_t transferSize;
    const char* name;
    size_t padded;
  } sections[] = {{64, fpga, "AGPF", 0, 2048, "FPGA", 12288},
                  {12352, fx20, "02WF", 0x8000, 512, "FX20 FW", 20480}};
  for (const auto& section : sections) {
    EXPECT_EQ(image.substr(section.at, 4), section.magic);
    EXPECT_EQ(Le32(image, section.at + 4), section.data.size());
    EXPECT_EQ(Le32(image, section.at + 8), CrcOf(section.data, 0, section.data.size()));
    EXPECT_EQ(Le32(image, section.at + 12), section.startAddress);
    EXPECT_EQ(Le16(image, section.at + 16), section.transferSize);
    EXPECT_EQ(Le16(image, section.at + 18), 1);
    EXPECT_EQ(image.substr(section.at + 20, 12),
              std::string(section.name) + std::string(12 - std::strlen(section.name), '\0'));
    EXPECT_EQ(image.substr(section.at + 32, section.data.size()), section.data);
    const size_t end = section.at + 32 + section.data.size();
    // The padding runs from the end of the data to the padded end of the section and is all 0xFF.
    EXPECT_EQ(image.substr(end, section.at + section.padded - end),
              std::string(section.at + section.padded - end, '\xFF'));
  }
  EXPECT_EQ(messages.back(),
            std::make_pair("Created combined image: " + path + " (32836 bytes)", false));
}

TEST_F(FX20ImageBuilder, FirmwareAloneTakesTheFirstSection) {
  const std::string image = BuildImage("", Pattern(600, 3));
  // 600 + 32 = 632 bytes pad to 4096, so the image is 64 + 4096 + 4 = 4164 bytes.
  ASSERT_EQ(image.size(), 64u + 4096 + 4);
  EXPECT_EQ(image[6], 2);
  // With no bitstream, the FPGA offset and length are both zero, and the FX20 section takes offset
  // 64.
  EXPECT_EQ(image.substr(12, 8), std::string(8, '\0'));
  EXPECT_EQ(Le32(image, 20), 64u);
  EXPECT_EQ(Le32(image, 24), 632u);
  EXPECT_EQ(image.substr(64, 4), "02WF");
}

TEST_F(FX20ImageBuilder, ABuiltImageLoadsValidatesAndExtractsToItsParts) {
  // 70032 bytes pad to 73728. With 4064 bytes, the FX20 section fills 4096 exactly, so the
  // calculation of zero padding is tested too.
  const std::string fpga = Pattern(70000, 4);
  const std::string fx20 = Pattern(4096 - 32, 5);  // a section with no padding
  const std::string image = BuildImage(fpga, fx20);
  ASSERT_EQ(builder.loadCombinedImage(dir.Write("copy.img", image)), Result::Success);
  EXPECT_EQ(messages.back(),
            std::make_pair(std::string("Loaded combined image successfully"), false));
  EXPECT_TRUE(builder.validateAll());
  EXPECT_EQ(builder.getFpgaSize(), fpga.size());
  EXPECT_EQ(builder.getFx20Crc(), CrcOf(fx20, 0, fx20.size()));
  ASSERT_EQ(builder.extractFpgaBitstream(dir.Path() + "/out.bit"), Result::Success);
  ASSERT_EQ(builder.extractFx20Firmware(dir.Path() + "/out.bin"), Result::Success);
  EXPECT_EQ(dir.Read("out.bit"), fpga);
  EXPECT_EQ(dir.Read("out.bin"), fx20);
  EXPECT_EQ(messages.back(),
            std::make_pair("Extracted FX20 firmware to: " + dir.Path() + "/out.bin", false));

  // Built again from what was loaded, the image differs only in its date
  // and the CRC of the whole.
  ASSERT_EQ(builder.buildCombinedImage(dir.Path() + "/again.img"), Result::Success);
  const std::string again = dir.Read("again.img");
  ASSERT_EQ(again.size(), image.size());
  // The first 48 bytes match, including the header CRC, because that CRC covers only bytes 0 to 27
  // and not the date. The comparison then resumes after the date and stops before the final CRC.
  EXPECT_EQ(again.substr(0, 48), image.substr(0, 48));
  EXPECT_EQ(again.substr(64, image.size() - 68), image.substr(64, image.size() - 68));
}

// Loading a combined image replaces both parts. An image without an FPGA section clears the
// bitstream loaded before it.
TEST_F(FX20ImageBuilder, AnImageOfOnePartReplacesBothLoadedParts) {
  const std::string image = BuildImage("", Pattern(1000, 6));
  ASSERT_EQ(builder.loadFpgaBitstream(dir.Write("other.bit", Pattern(100, 7))), Result::Success);
  ASSERT_EQ(builder.loadCombinedImage(dir.Write("fx20only.img", image)), Result::Success);
  EXPECT_FALSE(builder.hasFpgaData());
  EXPECT_TRUE(builder.getFpgaData().empty());
  EXPECT_EQ(builder.getFx20Size(), 1000u);
}

TEST_F(FX20ImageBuilder, DamagedImagesAreRefusedAndChangeNothing) {
  const std::string good = BuildImage(Pattern(5000, 8), Pattern(3000, 9));
  // `change` edits a copy of the good image. `resigned` also recomputes both CRCs, so a later
  // check, not a CRC check, gives the refusal.
  const auto change = [&good](std::function<void(std::string&)> edit) {
    std::string image = good;
    edit(image);
    return image;
  };
  const auto resigned = [&change](std::function<void(std::string&)> edit) {
    return change([&edit](std::string& image) {
      edit(image);
      Resign(image);
    });
  };
  // The good image is 64 + 8192 + 4096 + 4 = 12356 bytes, with the FX20 section at 8256. Byte 8192
  // + 64 + 32 is its first data byte. Cutting 4096 bytes leaves 8260, against the stored size of
  // 12356. Byte 9 lies inside the header CRC's range and byte 33 lies outside it, so the header
  // CRC is checked before the image CRC.
  const struct {
    const char* what;
    std::string image;
    Result result;
    const char* message;
  } cases[] = {
      {"67 bytes of a good image", good.substr(0, 67), Result::ImageFileInvalid,
       "Image file too small"},
      {"magic", change([](std::string& i) { i[3] = 'G'; }), Result::ImageFileInvalid,
       "Invalid image magic number"},
      {"header field", change([](std::string& i) { i[9] ^= 1; }), Result::ImageCrcMismatch,
       "Header CRC mismatch"},
      {"family text", change([](std::string& i) { i[33] ^= 1; }), Result::ImageCrcMismatch,
       "Image CRC mismatch"},
      {"FX20 data byte", resigned([](std::string& i) { i[8192 + 64 + 32] ^= 1; }),
       Result::ImageCrcMismatch, "FX20 data CRC mismatch"},
      {"image cut short", resigned([](std::string& i) { i.resize(i.size() - 4096); }),
       Result::ImageFileInvalid, "Image size field does not match the file size"},
      {"no contents bit", resigned([](std::string& i) { i[6] = 0; }), Result::ImageFileInvalid,
       "Image holds no section"},
      {"FPGA length past the end", resigned([](std::string& i) { PutLe32(i, 16, 0x10000); }),
       Result::ImageFileInvalid, "FPGA section lies outside the image"},
      {"FX20 offset + length wrapping 32 bits", resigned([](std::string& i) {
         // 0xFFFFF000 + 0x2000 wraps to 0x1000 in 32 bits, which lies inside the file. The refusal
         // shows that the bounds check does not trust the 32-bit sum.
         PutLe32(i, 20, 0xFFFFF000);
         PutLe32(i, 24, 0x2000);
       }),
       Result::ImageFileInvalid, "FX20 section lies outside the image"},
      {"FPGA section over the main header", resigned([](std::string& i) { PutLe32(i, 12, 32); }),
       Result::ImageFileInvalid, "FPGA section lies outside the image"},
      {"FPGA data size past its section",
       resigned([](std::string& i) { PutLe32(i, 64 + 4, 0xFFFFFFF0); }), Result::ImageFileInvalid,
       "FPGA data runs past its section"},
      {"FX20 section holding FPGA magic",
       resigned([](std::string& i) { std::memcpy(&i[8192 + 64], "AGPF", 4); }),
       Result::ImageFileInvalid, "Invalid FX20 section magic number"},
  };
  const std::string fpga = Pattern(100, 10);
  const std::string fx20 = Pattern(600, 11);
  // Each case uses a fresh builder that already holds both parts. After the refused load, both
  // parts must still be the ones loaded first.
  for (const auto& each : cases) {
    OxFX20ImageBuilder loaded;
    ASSERT_EQ(loaded.loadFpgaBitstream(dir.Write("keep.bit", fpga)), Result::Success);
    ASSERT_EQ(loaded.loadFx20Firmware(dir.Write("keep.bin", fx20)), Result::Success);
    EXPECT_EQ(loaded.loadCombinedImage(dir.Write("bad.img", each.image)), each.result) << each.what;
    EXPECT_EQ(loaded.getLastError(), each.message) << each.what;
    EXPECT_EQ(std::string(loaded.getFpgaData().begin(), loaded.getFpgaData().end()), fpga)
        << each.what;
    EXPECT_EQ(std::string(loaded.getFx20Data().begin(), loaded.getFx20Data().end()), fx20)
        << each.what;
  }
}

TEST_F(FX20ImageBuilder, BadHexFilesAreRefusedWithTheBuildersCodes) {
  const struct {
    const char* what;
    std::string text;
    Result result;
    const char* message;
  } cases[] = {
      {"no colon", ":0100000011EE\n0100100022CD\n", Result::Fx20HexParseError,
       "Invalid HEX format at line 2"},
      {"short", ":00000001F\n", Result::Fx20HexParseError, "Line too short at line 1"},
      {"data cut short", ":0400000011223344\n", Result::Fx20HexParseError,
       "Line too short at line 1"},
      {"data longer than its count", ":010000001122CC\n", Result::Fx20HexParseError,
       "Invalid HEX format at line 1"},
      {"not hexadecimal", ":01000000GGEE\n", Result::Fx20HexParseError,
       "Invalid HEX format at line 1"},
      {"checksum", "\n:0100000011EE\n:0100100022CE\n", Result::Fx20HexParseError,
       "Checksum error at line 3"},
      {"record type 06", ":0100000611E8\n", Result::Fx20HexParseError,
       "Unknown record type at line 1"},
      {"linear address of one byte", ":0100000410EB\n", Result::Fx20HexParseError,
       "Invalid HEX format at line 1"},
      {"nothing but the end", ":00000001FF\n", Result::Fx20HexParseError,
       "No data found in HEX file"},
      {"data 4 GiB apart", ":0100000011EE\n:02000004FFFFFC\n:01FFFF000001\n",
       Result::Fx20FileTooLarge, "HEX data spans more than 524288 bytes at line 3"},
  };
  for (const auto& each : cases) {
    const std::string path = dir.Write("bad.hex", each.text);
    EXPECT_EQ(builder.loadFx20Firmware(path), each.result) << each.what;
    EXPECT_EQ(builder.getLastError(), each.message) << each.what;
    // A refused HEX file leaves no FX20 data behind.
    EXPECT_FALSE(builder.hasFx20Data()) << each.what;
  }
}

TEST_F(FX20ImageBuilder, FilesThatCannotBeUsedGiveTheirResults) {
  const std::string missing = dir.Path() + "/missing.bin";
  EXPECT_EQ(builder.loadFpgaBitstream(missing), Result::FpgaFileNotFound);
  EXPECT_EQ(builder.getLastError(), "Failed to open file: " + missing);
  EXPECT_EQ(builder.loadFx20Firmware(missing), Result::Fx20FileNotFound);
  EXPECT_EQ(builder.loadFx20Firmware(dir.Path() + "/missing.hex"), Result::Fx20FileNotFound);
  EXPECT_EQ(builder.getLastError(), "Failed to open HEX file: " + dir.Path() + "/missing.hex");
  EXPECT_EQ(builder.loadCombinedImage(missing), Result::ImageFileNotFound);
  // Passing a folder gives a read error, not a not-found result.
  EXPECT_EQ(builder.loadFpgaBitstream(dir.Path()), Result::FpgaFileReadError);
  EXPECT_EQ(builder.getLastError(), "Failed to read file: " + dir.Path());

  // 0x1000001 is one byte over the 16777216-byte FPGA limit, and 0x80001 is one byte over the
  // 524288-byte FX20 limit.
  EXPECT_EQ(builder.loadFpgaBitstream(dir.Write("big.bit", std::string(0x1000001, 'x'))),
            Result::FpgaFileTooLarge);
  EXPECT_EQ(builder.getLastError(), "FPGA bitstream too large: 16777217 bytes (max: 16777216)");
  EXPECT_EQ(builder.loadFx20Firmware(dir.Write("big.bin", std::string(0x80001, 'x'))),
            Result::Fx20FileTooLarge);
  EXPECT_EQ(builder.getLastError(), "FX20 firmware too large: 524289 bytes (max: 524288)");

  // Nothing is loaded yet, so building and both extractions fail before any file is written.
  EXPECT_EQ(builder.buildCombinedImage(dir.Path() + "/none.img"), Result::ImageFileInvalid);
  EXPECT_EQ(builder.getLastError(), "No firmware data to build");
  EXPECT_EQ(builder.extractFpgaBitstream(dir.Path() + "/x"), Result::FpgaFileInvalid);
  EXPECT_EQ(builder.getLastError(), "No FPGA data to extract");
  EXPECT_EQ(builder.extractFx20Firmware(dir.Path() + "/x"), Result::Fx20FileInvalid);

  // A loaded part gets the build past the no-data check, so the failure comes from creating the
  // output file.
  ASSERT_EQ(builder.loadFpgaBitstream(dir.Write("small.bit", Pattern(16, 1))), Result::Success);
  const std::string unwritable = dir.Path() + "/no/such/folder/image.img";
  EXPECT_EQ(builder.buildCombinedImage(unwritable), Result::OutputWriteError);
  EXPECT_EQ(builder.getLastError(), "Failed to create output file: " + unwritable);
  EXPECT_EQ(builder.extractFpgaBitstream(unwritable), Result::OutputWriteError);
}

TEST_F(FX20ImageBuilder, LoadMessagesNameSizeAndCrc) {
  // 0xCBF43926 is the standard CRC-32 check value of "123456789".
  ASSERT_EQ(builder.loadFpgaBitstream(dir.Write("a.bit", "123456789")), Result::Success);
  EXPECT_EQ(
      messages.back(),
      std::make_pair(std::string("Loaded FPGA bitstream: 9 bytes, CRC32: 0xCBF43926"), false));
  // The records come out of order, at 0x10 and then at 0x00. The firmware spans 0x00 to 0x10, so
  // 17 bytes. The parse message is not the last one, hence size() - 2.
  ASSERT_EQ(builder.loadFx20Firmware(dir.Write("a.ihx", ":0100100022CD\n:0100000011EE\n")),
            Result::Success);
  EXPECT_EQ(
      messages[messages.size() - 2],
      std::make_pair(std::string("Parsed HEX file: 17 bytes, address range 0x0 - 0x10"), false));
  EXPECT_EQ(builder.getFx20Size(), 17u);
  // Too small to program: 16 bytes of bitstream and 512 of firmware at least.
  EXPECT_FALSE(builder.validateFpgaBitstream());
  EXPECT_FALSE(builder.validateFx20Firmware());
  EXPECT_FALSE(builder.validateAll());
}

TEST(FX20ImageBuilderNames, ResultTextsAndFileKinds) {
  // Values outside the result range, such as 16 and -1, give "Unknown error".
  const std::pair<int, const char*> texts[] = {
      {0, "Success"},
      {1, "FPGA file not found"},
      {3, "FPGA file exceeds maximum size"},
      {9, "FX20 HEX file parse error"},
      {14, "Image CRC mismatch"},
      {15, "Memory allocation error"},
      {16, "Unknown error"},
      {-1, "Unknown error"},
  };
  for (const auto& [value, text] : texts) {
    EXPECT_EQ(OxFX20ImageBuilder::buildResultToString(static_cast<OxFX20BuildResult>(value)), text);
  }
  // Only the last extension counts, and case does not matter, so a dot in a folder name is ignored
  // and "fw.hex.bin" is not HEX.
  EXPECT_TRUE(OxFX20ImageBuilder::isHexFile("fw.HEX"));
  EXPECT_TRUE(OxFX20ImageBuilder::isHexFile("a.b/fw.ihex"));
  EXPECT_FALSE(OxFX20ImageBuilder::isHexFile("hex"));
  EXPECT_FALSE(OxFX20ImageBuilder::isHexFile("fw.hex.bin"));
  EXPECT_TRUE(OxFX20ImageBuilder::isBinFile("top.Bit"));
  EXPECT_FALSE(OxFX20ImageBuilder::isBinFile("top"));
  EXPECT_EQ(OxFX20ImageBuilder::calculatePaddingSize(4096), 0u);
  // 10032 + 2256 = 12288, the next multiple of 4096. 4096 needs no padding.
  EXPECT_EQ(OxFX20ImageBuilder::calculatePaddingSize(10032), 2256u);
}

}  // namespace
