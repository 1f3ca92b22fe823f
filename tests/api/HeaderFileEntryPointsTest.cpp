// Boot-data headers read from image files: bare boot-data images, module
// firmware images, and files that are short, truncated or of another version.
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxHeaders.h>

#include <cstring>
#include <string>

#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

// Every message names the entry point the caller called.
const char* const kV3 = "OxGetBootdataHeaderV3FromFile";
const char* const kV2 = "OxGetBootdataHeaderV2FromFile";

std::string HeaderBytes(uint8_t version, size_t size, char fill) {
  std::string bytes(size, fill);
  bytes[0] = static_cast<char>(version);
  return bytes;
}

// A module firmware image: FirmwareHeader (version 1.2.3.4, the control
// section's length at offset 8), the control section, then the boot data.
std::string FirmwareImage(uint32_t controlLen, const std::string& bootdata) {
  std::string image(20, '\0');
  image[0] = 1;
  image[1] = 2;
  image[2] = 3;
  image[3] = 4;
  for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<char>(controlLen >> (8 * i));
  image += std::string(controlLen, '\x5A');
  return image + bootdata;
}

class HeaderFileTest : public testing::Test {
 protected:
  void SetUp() override { OxSetLogLevel(OX_LOG_LEVEL_DEBUG); }

  TempDir dir;
  LogCapture log;
};

TEST_F(HeaderFileTest, BareV3ImageGivesItsFirstBytes) {
  const std::string image = HeaderBytes(3, 125, 'A') + std::string(4000, 'x');
  std::unique_ptr<OxHeaderV3> header;
  ASSERT_EQ(OxGetBootdataHeaderV3FromFile(dir.Write("boot.bin", image), header), 0);
  ASSERT_TRUE(header);
  EXPECT_EQ(std::memcmp(header.get(), image.data(), 125), 0);
  EXPECT_TRUE(log.Logged("debug", kV3, "Valid OxHeaderV3 found")) << log.Text();
  EXPECT_FALSE(log.Contains("trying ZEPS format"));
}

TEST_F(HeaderFileTest, FirmwareImageGivesTheHeaderAfterTheControlSection) {
  const std::string bootdata = HeaderBytes(3, 125, 'B') + std::string(64, 'c');
  const std::string path = dir.Write("fw.bin", FirmwareImage(0x1234, bootdata));
  auto header = std::make_unique<OxHeaderV3>();
  ASSERT_EQ(OxGetBootdataHeaderV3FromFile(path, header), 0);
  EXPECT_EQ(std::memcmp(header.get(), bootdata.data(), 125), 0);
  EXPECT_TRUE(log.Logged("debug", kV3, "Not a valid ZEPI OxHeaderV3, trying ZEPS format"));
  EXPECT_TRUE(log.Logged("debug", kV3, "Bin file version: 1.2.3.4")) << log.Text();
}

struct FailingFile {
  const char* name;
  std::string content;
  const char* message;
};

TEST_F(HeaderFileTest, V3FilesThatHoldNoHeaderFail) {
  const FailingFile cases[] = {
      // Too short even for the bare form, though a valid firmware image.
      {"short", FirmwareImage(0, HeaderBytes(3, 125, 'B')).substr(0, 124),
       "Failed to read header from file"},
      // The control section runs past the end of the file.
      {"past-end", FirmwareImage(0x10000, HeaderBytes(3, 125, 'B')).substr(0, 300),
       "Failed to read header"},
      // The boot data ends inside the header.
      {"truncated", FirmwareImage(16, HeaderBytes(3, 125, 'B')).substr(0, 20 + 16 + 100),
       "Failed to read header"},
  };
  for (const auto& c : cases) {
    log.Clear();
    std::unique_ptr<OxHeaderV3> header;
    EXPECT_EQ(OxGetBootdataHeaderV3FromFile(dir.Write(c.name, c.content), header), -1) << c.name;
    EXPECT_TRUE(log.Logged("error", kV3, c.message)) << c.name << ": " << log.Text();
  }
}

TEST_F(HeaderFileTest, WrongVersionInFirmwareImageIsNamed) {
  std::unique_ptr<OxHeaderV3> header;
  const std::string path = dir.Write("v2-inside", FirmwareImage(16, HeaderBytes(2, 125, 'B')));
  EXPECT_EQ(OxGetBootdataHeaderV3FromFile(path, header), -1);
  EXPECT_TRUE(log.Logged("warning", kV3, "Invalid header version: 2")) << log.Text();
}

TEST_F(HeaderFileTest, MissingFileIsNamed) {
  std::unique_ptr<OxHeaderV3> v3;
  std::unique_ptr<OxHeaderV2> v2;
  const std::string path = dir.Path() + "/none.bin";
  EXPECT_EQ(OxGetBootdataHeaderV3FromFile(path, v3), -1);
  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(path, v2), -1);
  EXPECT_TRUE(log.Logged("error", kV3, "Open Bootdata File Fail! binfile path=" + path));
  EXPECT_TRUE(log.Logged("error", kV2, "Open Bootdata File Fail! binfile path=" + path));
  EXPECT_FALSE(v3);
  EXPECT_FALSE(v2);
}

// A folder opens but gives no bytes: no header, and nothing read without end.
TEST_F(HeaderFileTest, FolderHoldsNoHeader) {
  std::unique_ptr<OxHeaderV3> header;
  EXPECT_EQ(OxGetBootdataHeaderV3FromFile(dir.Path(), header), -1);
  EXPECT_TRUE(log.Logged("error", kV3, "Failed to read header from file")) << log.Text();
}

TEST_F(HeaderFileTest, V2File) {
  std::unique_ptr<OxHeaderV2> header;
  const std::string v2 = HeaderBytes(2, 144, 'C');
  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(dir.Write("v2", v2), header), 0);
  EXPECT_EQ(std::memcmp(header.get(), v2.data(), 144), 0);
  EXPECT_TRUE(log.Logged("debug", kV2, "Valid OxHeaderV2 found")) << log.Text();

  log.Clear();
  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(dir.Write("v3", HeaderBytes(3, 144, 'C')), header), -1);
  EXPECT_TRUE(log.Logged("warning", kV2, "Invalid header version: 3")) << log.Text();

  log.Clear();
  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(dir.Write("short", v2.substr(0, 143)), header), -1);
  EXPECT_TRUE(log.Logged("error", kV2, "Failed to read header from file"));
}

}  // namespace
