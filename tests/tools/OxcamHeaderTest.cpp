// oxcam header: the boot-data header of an image file, and why there is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "formats/BootdataHeader.h"
#include "support/RunOxcam.h"
#include "support/SampleBootData.h"

namespace {

// The stored sample image, compared with the recipe below and decoded by the header tests.
const std::string kSamplePath = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + kSampleBootDataV3;

TEST(SampleImages, BootDataV3IsMadeByItsRecipe) {
  const std::string recipe = SampleBootDataV3();
  // With ORVANESDK_WRITE_SAMPLES set, the recipe first overwrites the stored file, so the
  // comparison passes and the sample is regenerated; without it, a file that has drifted fails.
  if (std::getenv("ORVANESDK_WRITE_SAMPLES")) {
    std::ofstream(kSamplePath, std::ios::binary | std::ios::trunc) << recipe;
  }
  std::ifstream file(kSamplePath, std::ios::binary);
  const std::string stored{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_EQ(stored, recipe);

  // The recipe's sums are the ones the library checks headers with.
  OxHeaderV3 header{};
  // The recipe must hold at least a whole header before its first bytes are copied into the
  // struct.
  ASSERT_GE(recipe.size(), sizeof header);
  std::memcpy(&header, recipe.data(), sizeof header);
  // Packed fields are copied out before comparing (no misaligned references).
  const uint16_t fixChecksum = header.FixChecksum;
  const uint16_t totalChecksum = header.TotalChecksum;
  // Both sums, recomputed by the library from the copied header, must equal the ones the recipe
  // stored.
  EXPECT_EQ(fixChecksum, ox::formats::HeaderV3FixChecksum(header));
  EXPECT_EQ(totalChecksum, ox::formats::HeaderV3TotalChecksum(header));
}

TEST(OxcamHeader, DecodesTheSampleImage) {
  const OxcamRun run = RunOxcam({"header", kSamplePath});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The whole of standard output is compared, so any change of label, padding or order fails.
  EXPECT_EQ(run.out,
            "Header version:   3\n"
            "Product name:     QBS-AR0234 sample\n"
            "Sensor type:      0x0A56\n"
            "Sensor fuse ID:   A0A1A2A3A4A5A6A7A8A9AAABACADAEAF\n"
            "Lens ID:          00000000000000000000000000000000\n"
            "HQ firmware:      1.7\n"
            "Vendor firmware:  0x0021\n"
            "Custom number:    0x0000\n"
            "Build date:       25-03-14 09:30:00\n"
            "MIPI data rate:   1200\n"
            "Content offset:   128\n"
            "Content length:   0\n"
            "Fixed checksum:   0x106C\n"
            "Content checksum: 0x0000\n"
            "Total checksum:   0x1216\n");
}

struct Unreadable {
  std::string file;
  int status;
  std::string error;  // all of standard error
};

void PrintTo(const Unreadable& file, std::ostream* out) {
  *out << file.file;
}

class OxcamHeaderRefusal : public ::testing::TestWithParam<Unreadable> {};

// Standard error is compared whole, newline included, so each refusal is exactly one line.
TEST_P(OxcamHeaderRefusal, SaysWhyInOneLine) {
  const OxcamRun run = RunOxcam({"header", GetParam().file});
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().error);
}

// Status 3 is for a file that cannot be opened, and 1 for one that opens but is a directory or
// holds no header of version 3 or 2.
INSTANTIATE_TEST_SUITE_P(
    Files, OxcamHeaderRefusal,
    ::testing::Values(
        Unreadable{"/nonexistent", 3,
                   "oxcam: cannot open /nonexistent: No such file or directory\n"},
        Unreadable{"/", 1, "oxcam: cannot read /: Is a directory\n"},
        Unreadable{ORVANESDK_SOURCE_DATA_DIR "/OxConfig.conf", 1,
                   "oxcam: no boot-data header of version 3 or 2 in " ORVANESDK_SOURCE_DATA_DIR
                   "/OxConfig.conf\n"}));

}  // namespace
