// oxcam media and the board part of oxcam info, on virtual boards.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

// Runs the oxcam tool as a separate process against virtual boards and checks what its media
// command prints as text, as JSON, as a dot graph and as a PNG file. It also checks which
// arguments media refuses, with which exit status and message, and what info prints about the
// board alone. Each test only builds arguments, runs the tool, and inspects the status, standard
// output and standard error. Tests that do not name the vimc board file here take their board from
// OnVirtualBoard.
const std::string kVimcBoard = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/vimc.yaml";

// Reads a whole test data file in binary mode, so line endings stay as stored. A file that cannot
// be opened yields an empty string, and the comparison that uses it then fails.
std::string ReadTestData(const std::string& name) {
  std::ifstream file(std::string(ORVANESDK_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The text without its "driver version" line: the real kernel (Debian's
// 6.1.194) tells its full version, the board file only the release 6.1.0.
std::string WithoutDriverVersion(const std::string& text) {
  // Two spaces separate the label from the number, as in the captured text. The match takes the
  // newline with it, so no blank line is left behind.
  return std::regex_replace(text, std::regex("driver version  [0-9.]+\n"), "");
}

// The real vimc driver's graph as oxcam media printed it on a kernel with
// vimc loaded (kernel 6.1, a VM): the simulated vimc must print the same.
TEST(OxcamMedia, VirtualVimcPrintsWhatTheRealDriverPrinted) {
  const OxcamRun run = RunOxcam({"--virtual", kVimcBoard, "media", "--device", "/dev/media1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WithoutDriverVersion(run.out),
            WithoutDriverVersion(ReadTestData("media/vimc-oxcam-media.txt")));
}

// With no --device, media picks the capture media device of the board OnVirtualBoard selects,
// /dev/media0 here. The sensor is expected as the first entity, and its first pad's first link as
// immutable.
TEST(OxcamMedia, ReadsTheBoardsCaptureMediaDeviceByDefault) {
  const OxcamRun run = RunOxcam(OnVirtualBoard({"--json", "media"}));
  ASSERT_EQ(run.status, 0) << run.err;
  rapidjson::Document graph;
  ASSERT_FALSE(graph.Parse(run.out.c_str()).HasParseError()) << run.out;
  EXPECT_STREQ(graph["device"].GetString(), "/dev/media0");
  EXPECT_STREQ(graph["model"].GetString(), "FSL Capture Media Device");
  const auto& sensor = graph["entities"][0];
  EXPECT_STREQ(sensor["name"].GetString(), "zeps 3-0048");
  EXPECT_STREQ(sensor["pads"][0]["format"]["code"].GetString(), "UYVY8_1X16");
  EXPECT_TRUE(sensor["pads"][0]["links"][0]["immutable"].GetBool());
}

TEST(OxcamMedia, DrawsTheGraph) {
  OxcamRun run = RunOxcam({"--virtual", kVimcBoard, "media", "--device", "/dev/media1", "--dot"});
  ASSERT_EQ(run.status, 0) << run.err;
  // rfind from position 0 can only match at the start, so this checks that the output begins with
  // the digraph header.
  EXPECT_EQ(run.out.rfind("digraph media {", 0), 0u) << run.out;
  // An enabled link, a disabled one and the lens tied to its sensor.
  EXPECT_NE(run.out.find("\tn5:port1 -> n21:port0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\tn8:port1 -> n21:port0 [style=dashed]\n"), std::string::npos);
  EXPECT_NE(run.out.find("\tn1 -> n28 [style=dotted, arrowhead=none]\n"), std::string::npos);
  EXPECT_NE(run.out.find("RGB/YUV Capture\\n/dev/video3"), std::string::npos);

  // The PNG path contains a space and is passed as a single argument.
  TempDir folder;
  run = RunOxcam({"--virtual", kVimcBoard, "media", "--device", "/dev/media1", "--png",
                  folder.Path() + "/vimc graph.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The first eight bytes must be the PNG file signature, so an empty file or a file of another
  // kind fails here.
  EXPECT_EQ(folder.Read("vimc graph.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(OxcamMedia, RefusesWhatItCannotShow) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  // Every refusal leaves standard output empty. The status differs: 3 where no media device is
  // found, 1 where the named device is a video node, and 64 for conflicting output options.
  for (const Case& c :
       {Case{{"--virtual", kVimcBoard, "media"}, 3, "no capture media device found"},
        Case{{"--virtual", kVimcBoard, "media", "--device", "/dev/media7"}, 3, "/dev/media7"},
        Case{{"--virtual", kVimcBoard, "media", "--device", "/dev/video1"}, 1, "/dev/video1"},
        Case{OnVirtualBoard({"--json", "media", "--dot"}), 64, "choose one output"},
        Case{OnVirtualBoard({"media", "--dot", "--png", "x.png"}), 64, "excludes"}}) {
    const OxcamRun run = RunOxcam(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Without a camera named, info prints only the board lines of the default virtual board.
TEST(OxcamInfo, ShowsTheBoardAloneWithoutACamera) {
  OxcamRun run = RunOxcam(OnVirtualBoard({"info"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Board:        imx8mp\n"
            "Kernel:       6.6.23\n"
            "Kernel 6.6+:  yes\n"
            "Media device: /dev/media0\n"
            "Media family: nxp\n");

  run = RunOxcam({"--virtual", kVimcBoard, "--json", "info"});
  ASSERT_EQ(run.status, 0) << run.err;
  rapidjson::Document info;
  ASSERT_FALSE(info.Parse(run.out.c_str()).HasParseError()) << run.out;
  const auto& board = info["board"];
  EXPECT_STREQ(board["platform"].GetString(), "other");
  // The vimc board reports its full release string here and its platform as "other", so the 6.6
  // check comes out false.
  EXPECT_STREQ(board["kernel"].GetString(), "6.1.0-58-amd64");
  EXPECT_FALSE(board["kernel_6_6_or_later"].GetBool());
  EXPECT_TRUE(board["media_device"].IsNull());  // vimc is no capture family
  EXPECT_TRUE(board["media_family"].IsNull());
}

}  // namespace
