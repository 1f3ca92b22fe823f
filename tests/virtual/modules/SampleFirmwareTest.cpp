// The sample module firmware image in data/samples: made by its recipe,
// and an upgrade the virtual module takes, read by the image's own table.
//
// After a change to the recipe, write the file again with
//   ORVANESDK_WRITE_SAMPLES=1 build/bin/orvanesdk_tests --gtest_filter='SampleImages.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "virtual/modules/LoaderHost.h"
#include "virtual/modules/ModuleFirmware.h"

namespace ox::virt {
namespace {

using testing::Command;
using testing::LoaderHost;
using testing::Packet;
using testing::Unlock;

// Reads the whole file from the source data directory. A missing file yields an empty vector,
// which then fails the comparison with the recipe.
std::vector<uint8_t> ReadSample(const char* name) {
  std::ifstream file(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value with no bounds check, so callers assert the image's length
// first.
uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

TEST(SampleImages, ModuleFirmwareIsMadeByItsRecipe) {
  const struct {
    const char* name;
    std::vector<uint8_t> recipe;
  } samples[] = {{kSampleFirmwareImage, SampleFirmwareImage()},
                 {kSampleNxpFirmwareImage, SampleNxpFirmwareImage()}};
  for (const auto& sample : samples) {
    // When the variable is set at all, each sample is rewritten from its recipe before the
    // comparison, which then passes.
    if (std::getenv("ORVANESDK_WRITE_SAMPLES")) {
      std::ofstream(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + sample.name,
                    std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(sample.recipe.data()),
                 static_cast<long>(sample.recipe.size()));
    }
    EXPECT_EQ(ReadSample(sample.name), sample.recipe) << sample.name;
  }
}

// A section of the image: where it goes in flash and where its bytes are.
struct Section {
  uint32_t address;
  uint32_t length;
  size_t offset;
};

// Bytes 0–3 are the version, and bytes 4–19 give the address and length of the control and
// boot-data sections, whose bytes follow. Product info and calibration each carry their own 8-byte
// address and length, and calibration must end the image.
TEST(SampleImages, ModuleFirmwareUpgradesTheModule) {
  const std::vector<uint8_t> image = ReadSample(kSampleFirmwareImage);
  ASSERT_GE(image.size(), 20u);
  const Section control{Little32(image, 4), Little32(image, 8), 20};
  const Section bootdata{Little32(image, 12), Little32(image, 16), 20 + control.length};
  const size_t p = bootdata.offset + bootdata.length;
  ASSERT_GE(image.size(), p + 8);
  const Section productInfo{Little32(image, p), Little32(image, p + 4), p + 8};
  const size_t c = productInfo.offset + productInfo.length;
  ASSERT_GE(image.size(), c + 8);
  const Section calibration{Little32(image, c), Little32(image, c + 4), c + 8};
  EXPECT_EQ(productInfo.address, 0x1FC00u) << "a TI image";
  ASSERT_EQ(calibration.offset + calibration.length, image.size());

  testing::ManualClock clock;
  QbsModule module(ModuleSettings{}, clock.Function());
  LoaderHost loader(module);
  ASSERT_EQ(loader.Tunnel().SetByte(12, 1), 0);
  ASSERT_EQ(loader.Status(Unlock()), 0);
  // One erase from the control section up to the byte below calibration, so the calibration block
  // is kept while control and boot data are programmed.
  ASSERT_EQ(loader.Status(Command(0x23, control.address, calibration.address - 1)), 0);
  for (const Section& section : {control, bootdata}) {
    const std::vector<uint8_t> bytes(image.begin() + section.offset,
                                     image.begin() + section.offset + section.length);
    ASSERT_EQ(loader.Program(section.address, bytes), 0);
    EXPECT_EQ(loader.Verify(section.address, section.length),
              LoaderCrc(bytes.data(), bytes.size()));
  }
  // Core 0x40 starts the new application.
  ASSERT_EQ(loader.Send(Packet({0x40})), 0);
  std::vector<uint8_t> version;
  ASSERT_EQ(loader.Tunnel().Read(0x48, 2, 0x3000, 4, version), 0);
  EXPECT_EQ(version, std::vector<uint8_t>(image.begin(), image.begin() + 4));
  EXPECT_EQ(version, (std::vector<uint8_t>{24, 12, 1, 2}));
  std::vector<uint8_t> header;
  // The header read at 0x4000 must equal the first 125 bytes of the image's boot-data section.
  ASSERT_EQ(loader.Tunnel().Read(0x48, 2, 0x4000, 125, header), 0);
  EXPECT_EQ(header, std::vector<uint8_t>(image.begin() + bootdata.offset,
                                         image.begin() + bootdata.offset + 125))
      << "the new boot data's header";
  EXPECT_EQ(std::string(header.begin() + 21, header.begin() + 31), "QBS-AR0234");
}

}  // namespace
}  // namespace ox::virt
