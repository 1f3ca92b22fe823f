// oxcam fx20: building a combined image from its parts, showing it with its
// CRCs, taking it apart again, and what each refusal looks like.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

const std::string kSamples = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/";

// Reads the whole sample as bytes; a missing sample gives an empty string, which then fails the
// comparisons that use it.
std::string SampleFile(const std::string& name) {
  std::ifstream file(kSamples + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(OxcamFx20, BuildInfoAndExtractRoundTrip) {
  TempDir dir;
  // Write returns the file's full path, which is passed as --fx20, and these 3000 bytes of 0x5A
  // must come back unchanged in out.bin at the end.
  const std::string firmware = dir.Write("fx20.bin", std::string(3000, '\x5A'));
  OxcamRun run = RunOxcam({"fx20", "build", "--fpga", kSamples + "fx20-fpga.bit", "--fx20",
                           firmware, "-o", dir.Path() + "/camera.img", "--family", "QBF"});
  ASSERT_EQ(run.status, 0) << run.err;

  // With --json, info prints an object whose fields are read below: the family given to build, the
  // FPGA part's size, where the FX20 part starts, and whether the image would load.
  run = RunOxcam({"--json", "fx20", "info", dir.Path() + "/camera.img"});
  ASSERT_EQ(run.status, 0) << run.err;
  rapidjson::Document info;
  ASSERT_FALSE(info.Parse(run.out.c_str()).HasParseError()) << run.out;
  EXPECT_EQ(std::string(info["device_family"].GetString()), "QBF");
  EXPECT_EQ(info["fpga"]["data_size"].GetInt(), 2000);
  EXPECT_EQ(info["fx20"]["offset"].GetInt(), 4096 + 64);
  EXPECT_TRUE(info["fx20"]["data_crc"]["checks"].GetBool());
  EXPECT_TRUE(info["loads"].GetBool());

  run = RunOxcam({"fx20", "extract", dir.Path() + "/camera.img", "--fpga", dir.Path() + "/out.bit",
                  "--fx20", dir.Path() + "/out.bin"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Both parts must round-trip byte for byte: the bitstream against the sample it was built from,
  // the firmware against what was written.
  EXPECT_EQ(dir.Read("out.bit"), SampleFile("fx20-fpga.bit"));
  EXPECT_EQ(dir.Read("out.bin"), std::string(3000, '\x5A'));
}

TEST(OxcamFx20, ADamagedImageIsShownThenRefused) {
  TempDir dir;
  std::string image = SampleFile("fx20-image.img");
  // Pinning the sample's size keeps the indexed write below inside the string and ties the
  // expected CRCs to this exact file.
  ASSERT_EQ(image.size(), 8260u);
  image[4160 + 32 + 10] ^= 0x01;  // a byte of the FX20 firmware
  const std::string path = dir.Write("damaged.img", image);

  OxcamRun run = RunOxcam({"fx20", "info", path});
  // info still prints its whole report on standard output, with the FPGA CRC checking and the FX20
  // one not, but it exits 1 and says on standard error that loading would refuse the image.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("FPGA section: Data CRC:      0x3FC0EB91 (checks)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("FX20 section: Data CRC:      0x7A735A71 (computed 0x"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Loads:                       no: Image CRC mismatch"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "oxcam: " + path + " would be refused: Image CRC mismatch\n");

  // extract refuses the same image and must not leave a partial out.bit behind.
  run = RunOxcam({"fx20", "extract", path, "--fpga", dir.Path() + "/out.bit"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oxcam: Image CRC mismatch\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/out.bit"));
}

TEST(OxcamFx20, RefusalsAndTheirExitStatus) {
  TempDir dir;
  const std::string image = kSamples + "fx20-image.img";
  const std::string badHex = dir.Write("bad.hex", ":0100000011EE\n:0100100022CE\n");
  const std::string fx20Only = dir.Path() + "/fx20-only.img";
  // This image is built from firmware alone, for the case of extracting a bitstream that it does
  // not hold.
  ASSERT_EQ(
      RunOxcam({"fx20", "build", "--fx20", kSamples + "fx20-firmware.hex", "-o", fx20Only}).status,
      0);
  // Status 64 is for a line missing an option or subcommand, 3 for an input that cannot be opened,
  // and 1 for input that opens but is wrong or output that cannot be written.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // its start
  } cases[] = {
      {{"fx20", "build", "-o", dir.Path() + "/x.img"}, 64, "oxcam: fx20 build: give --fpga"},
      {{"fx20", "build", "--fpga", image}, 64, "oxcam: --output is required"},
      {{"fx20", "extract", image}, 64, "oxcam: fx20 extract: give --fpga"},
      {{"fx20"}, 64, "oxcam: A subcommand is required"},
      {{"fx20", "info", dir.Path() + "/missing.img"}, 3, "oxcam: cannot open "},
      {{"fx20", "build", "--fpga", dir.Path() + "/missing.bit", "-o", dir.Path() + "/x.img"},
       3,
       "oxcam: Failed to open file: "},
      {{"fx20", "build", "--fx20", badHex, "-o", dir.Path() + "/x.img"},
       1,
       "oxcam: Checksum error at line 2\n"},
      {{"fx20", "info", badHex}, 1, "oxcam: " + badHex + " is not an FX20 combined image: "},
      {{"fx20", "extract", fx20Only, "--fpga", dir.Path() + "/x.bit"},
       1,
       "oxcam: " + fx20Only + " holds no FPGA bitstream\n"},
      {{"fx20", "extract", image, "--fx20", dir.Path() + "/no/folder/x.bin"},
       1,
       "oxcam: cannot write " + dir.Path() + "/no/folder/x.bin"},
  };
  for (const auto& each : cases) {
    const OxcamRun run = RunOxcam(each.arguments);
    std::string command;
    for (const std::string& word : each.arguments) command += " " + word;
    EXPECT_EQ(run.status, each.status) << command << "\n" << run.err;
    // This is a prefix match: substr on a shorter error yields all of it, which then differs from
    // the expected start.
    EXPECT_EQ(run.err.substr(0, each.err.size()), each.err) << command;
    EXPECT_EQ(run.out, "") << command;
  }
  // Several refused builds name x.img as their output, and none of them may create it.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/x.img"));
}

}  // namespace
