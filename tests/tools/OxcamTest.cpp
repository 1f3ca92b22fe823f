// oxcam as a user runs it, on the built-in virtual board: what it prints,
// the files it writes, its exit status, and state kept across runs.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

TEST(Oxcam, ListsTheBoardsCamerasInDisplayForm) {
  const OxcamRun run = RunOxcam(OnVirtualBoard({"list"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "0: ZEPS-AR0234-C (/dev/video8)\n"
            "1: ZEPM-AR0234-C (/dev/video9)\n"
            "2: mxc_isi.0.capture (/dev/video10)\n"
            "3: HD Webcam (/dev/video0)\n"
            "4: QBS camera-23456 (/dev/video2)\n"
            "5: QBI camera-00117 (/dev/video4)\n"
            "6: QBM camera-00042 (/dev/video6)\n"
            "7: QBS FX20 camera-00020 (/dev/video11)\n");
}

// Each board template under the source data folder is paired with the node its ZEPS module gets:
// /dev/video8 for imx8mp and /dev/video0 for every other template.
TEST(Oxcam, ListsTheZepsModuleOfEveryBoardTemplate) {
  const std::pair<const char*, const char*> templates[] = {
      {"imx6s", "/dev/video0"},  {"imx8mm", "/dev/video0"}, {"imx8mp", "/dev/video8"},
      {"imx93", "/dev/video0"},  {"imx95", "/dev/video0"},  {"ipu6", "/dev/video0"},
      {"jetson", "/dev/video0"}, {"rpi4", "/dev/video0"},   {"rpi5", "/dev/video0"},
      {"ti", "/dev/video0"}};
  for (const auto& [family, node] : templates) {
    const std::string board =
        std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/" + family + ".yaml";
    const OxcamRun run = RunOxcam({"--virtual", board, "list"});
    EXPECT_EQ(run.status, 0) << family << ": " << run.err;
    // rfind with start position 0 only matches at offset 0, so comparing the result with 0 checks
    // that the output begins with the ZEPS line. Only that first line is checked for each
    // template.
    EXPECT_EQ(run.out.rfind(std::string("0: ZEPS-AR0234-C (") + node + ")\n", 0), 0u)
        << family << ": " << run.out;
  }
}

// Each command is its own process, and its standard output must parse as one JSON document.
// rapidjson's default Parse reports an error for any non-blank text after the root value, so a
// stray line of text would fail here.
TEST(Oxcam, JsonOutputIsOneDocumentPerCommand) {
  rapidjson::Document list;
  OxcamRun run = RunOxcam(OnVirtualBoard({"--json", "list"}));
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(list.Parse(run.out.c_str()).HasParseError()) << run.out;
  ASSERT_TRUE(list["cameras"].IsArray());
  ASSERT_EQ(list["cameras"].Size(), 8u);
  EXPECT_STREQ(list["cameras"][4]["name"].GetString(), "QBS camera-23456 (/dev/video2)");
  EXPECT_EQ(list["cameras"][4]["index"].GetInt(), 4);

  rapidjson::Document info;
  run = RunOxcam(OnVirtualBoard({"--json", "info", "/dev/video2"}));
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(info.Parse(run.out.c_str()).HasParseError()) << run.out;
  EXPECT_STREQ(info["product"].GetString(), "QBS");
  EXPECT_STREQ(info["interface"].GetString(), "USB");

  rapidjson::Document formats;
  run = RunOxcam(OnVirtualBoard({"--json", "formats", "/dev/video2"}));
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(formats.Parse(run.out.c_str()).HasParseError()) << run.out;
  ASSERT_GT(formats["formats"].Size(), 0u);
  const auto& first = formats["formats"][0];
  // Only the first mode of the QBS is checked: UYVY, 640 wide, at 30 fps.
  EXPECT_STREQ(first["format"].GetString(), "UYVY");
  EXPECT_EQ(first["width"].GetInt(), 640);
  EXPECT_EQ(first["fps"].GetInt(), 30);

  rapidjson::Document controls;
  run = RunOxcam(OnVirtualBoard({"--json", "controls", "/dev/video0"}));
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(controls.Parse(run.out.c_str()).HasParseError()) << run.out;
  ASSERT_GT(controls["controls"].Size(), 0u);
  EXPECT_STREQ(controls["controls"][0]["name"].GetString(), "brightness");
}

TEST(Oxcam, StateFolderCarriesASetIntoTheNextRun) {
  TempDir state;
  const std::vector<std::string> withState{"--virtual", "--state", state.Path()};
  // The lambda puts --virtual and --state with the folder in front of every command, so each run
  // below shares the same device state.
  auto command = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), withState.begin(), withState.end());
    return arguments;
  };
  OxcamRun run = RunOxcam(command({"set", "/dev/video0", "brightness", "10"}));
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunOxcam(command({"get", "/dev/video0", "brightness"}));
  EXPECT_EQ(run.status, 0) << run.err;
  // This second process can only read 10 if the first one left it in the state folder.
  EXPECT_EQ(run.out, "brightness = 10\n");
  // Without the folder every run starts from the board.
  run = RunOxcam(OnVirtualBoard({"get", "/dev/video0", "brightness"}));
  // Without --state the webcam starts again at brightness 0, so the earlier set stayed in the
  // folder and did not reach the board.
  EXPECT_EQ(run.out, "brightness = 0\n");
}

// A board image without the virtual board: the library beside which there is
// no liborvanesdk-virtual.so says why on every entry point and finds no
// camera, real or virtual.
TEST(Oxcam, VirtualBoardThatIsNotInstalledIsReported) {
  TempDir libraries;
  // Only the SDK library is linked into an empty folder, under its soname. The loader can find the
  // library there, but nothing named liborvanesdk-virtual.so sits beside it.
  std::filesystem::create_symlink(ORVANESDK_LIBRARY_PATH,
                                  libraries.Path() + "/" + ORVANESDK_LIBRARY_SONAME);
  // The old value is saved and put back right after the run, before any check, so the tests that
  // follow see the library path as it was, or no variable at all if none was set.
  const char* saved = std::getenv("LD_LIBRARY_PATH");
  const std::string previous = saved ? saved : "";
  setenv("LD_LIBRARY_PATH", libraries.Path().c_str(), 1);
  const OxcamRun run = RunOxcam(OnVirtualBoard({"info", "0"}));
  if (saved) {
    setenv("LD_LIBRARY_PATH", previous.c_str(), 1);
  } else {
    unsetenv("LD_LIBRARY_PATH");
  }
  // Status 3 is also the status for a camera that is not there. The messages show that discovery
  // gave its reason first and then counted 0 cameras.
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_NE(run.err.find("OxDiscoverCameraDevices: virtual board not installed: "
                         "liborvanesdk-virtual.so ("),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("no camera with index 0 (0 found)"), std::string::npos) << run.err;
}

// The driver keeps the nearest value it can; the set succeeds, and oxcam
// says what the camera keeps instead.
TEST(Oxcam, SetSaysWhenTheCameraKeepsAnotherValue) {
  struct Case {
    std::vector<std::string> arguments;
    const char* warning;  // nullptr: none
  };
  // 999 is above the top of the range, -64 to 64, so the camera keeps 64; -1000 is below it, so
  // the camera keeps -64. Only the first case is matched as a whole line, the second by its core.
  // The other three cases stay in range or set no number, and must print no warning.
  const Case cases[] = {
      {{"brightness", "999"},
       "oxcam: warning: brightness of /dev/video0 is 64, not 999: the camera adjusted it (range "
       "-64 to 64, step 1)\n"},
      {{"brightness", "-1000"}, "brightness of /dev/video0 is -64, not -1000"},
      {{"brightness", "10"}, nullptr},
      {{"exposure", "100"}, nullptr},
      {{"white-balance", "--auto"}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"set", "/dev/video0"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const OxcamRun run = RunOxcam(OnVirtualBoard(arguments));
    // Every case exits 0: a value the camera adjusted gives a warning, not a failure.
    // c.arguments[1] names the case in the failure message.
    EXPECT_EQ(run.status, 0) << c.arguments[1] << ": " << run.err;
    if (c.warning) {
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err.find("warning"), std::string::npos) << c.arguments[1] << ": " << run.err;
    }
  }
}

// The scan leaves out a node it cannot open; named by its path, such a node
// is reported with the reason, the most common first.
TEST(Oxcam, NodeThatCannotBeOpenedIsNamedWithTheReason) {
  TempDir folder;
  // Two UVC cards give the board two nodes. The faults entry marks /dev/video0 as unopenable with
  // no errno, and /dev/video2 as unopenable with EBUSY.
  const std::string board = folder.Write("board.yaml", R"(
uvc-cameras:
  - card: Locked Webcam
  - card: Busy Webcam
faults:
  unopenable: [/dev/video0, {path: /dev/video2, errno: EBUSY}]
)");
  // /dev/video0 has no errno in the board file and gets the permission message with its hint.
  // /dev/video2 gets the system's text for EBUSY.
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/video0",
       "oxcam: cannot open /dev/video0: permission denied: add yourself to the video group\n"},
      {"/dev/video2", "oxcam: cannot open /dev/video2: Device or resource busy\n"},
      {"/dev/video1", "oxcam: no camera at /dev/video1\n"},  // opens, but is no camera
      {"/dev/video9", "oxcam: no camera at /dev/video9\n"},
  };
  for (const auto& [node, message] : cases) {
    const OxcamRun run = RunOxcam({"--virtual=" + board, "info", node});
    // Every case exits 3, whether the node cannot be opened, is no camera or does not exist.
    EXPECT_EQ(run.status, 3) << node << ": " << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

struct Refusal {
  std::vector<std::string> arguments;
  int status;
  const char* message;  // on standard error
};

// Google Test calls PrintTo to show a parameter when a case fails. Printing the expected message
// makes the failing case recognisable instead of a dump of the struct's bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.message;
}

class OxcamRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(OxcamRefusal, ExitsWithItsStatusAndSaysWhy) {
  const OxcamRun run = RunOxcam(OnVirtualBoard(GetParam().arguments));
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  // The message is matched as a substring of standard error, so the short entries in the table
  // check only the part that tells that case apart.
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

// In this table, 64 goes with a negative --mode or --count, --mode together with --fps, a bad
// --output name and an unknown command or option. 3 goes with a camera, mode or format the device
// lacks, and 1 with the rest. 4294967306 is 4294967296 + 10, so cut to 32 bits it would arrive as
// 10. "12 modes" with no mode 12 means the modes are numbered 0 to 11.
INSTANTIATE_TEST_SUITE_P(
    BadInput, OxcamRefusal,
    ::testing::Values(
        Refusal{{"info", "9"}, 3, "no camera with index 9 (8 found)"},
        Refusal{{"info", "/dev/video99"}, 3, "no camera at /dev/video99"},
        Refusal{{"set", "/dev/video0", "brightness", "abc"}, 1, "not a whole number: abc"},
        // A V4L2 control holds 32 bits: wider values would reach it cut.
        Refusal{{"set", "/dev/video0", "brightness", "4294967306"},
                1,
                "4294967306 is outside what brightness can hold"},
        Refusal{{"set", "/dev/video0", "brightness", "-99999999999999999999"},
                1,
                "-99999999999999999999 is outside what brightness can hold"},
        // The driver's reason, not only at debug level.
        Refusal{{"set", "/dev/video0", "pan", "1"},
                1,
                "cannot set pan of /dev/video0: Invalid argument"},
        Refusal{{"get", "/dev/video0", "nosuch"}, 1, "unknown property 'nosuch'"},
        Refusal{
            {"set", "/dev/video2", "isp-gamma", "99"}, 1, "cannot set isp-gamma of /dev/video2"},
        Refusal{{"capture", "/dev/video0", "--format", "UYVY"}, 3, "has no such video mode"},
        Refusal{{"capture", "/dev/video0", "--format", "YUV9"},
                1,
                "unknown format YUV9 (YUYV, UYVY, NV12, MJPG, AR24, XR24, BGR3, RGBP, RGB3; or "
                "the SDK's names YUY2, BGRA, BGRX, BGR, RGB16, RGB; in any case)"},
        Refusal{{"capture", "/dev/video2", "--mode", "12"},
                3,
                "/dev/video2 has no video mode 12 (12 modes; see 'oxcam formats /dev/video2')"},
        Refusal{{"capture", "/dev/video2", "--mode", "-1"}, 64, "not -1"},
        Refusal{{"capture", "/dev/video2", "--mode", "1", "--fps", "30"}, 64, "--mode excludes"},
        Refusal{{"capture", "/dev/video2", "--size", "12x"}, 1, "give the size as WIDTHxHEIGHT"},
        Refusal{{"capture", "/dev/video2", "--size", "640x480junk"}, 1, "not 640x480junk"},
        Refusal{{"capture", "/dev/video2", "--size", "-640x480"}, 1, "not -640x480"},
        Refusal{{"capture", "/dev/video2", "--count", "-1"}, 64, "a number of frames, not -1"},
        // The output names files; it never reaches printf.
        Refusal{{"capture", "/dev/video2", "--output", "/tmp/x/%n.raw"}, 64, "'%n'"},
        Refusal{{"capture", "/dev/video2", "--output", "%s%s%s%s.raw"}, 64, "'%s'"},
        Refusal{{"capture", "/dev/video2", "--output", "f%p.raw"}, 64, "'%p'"},
        Refusal{{"capture", "/dev/video2", "--output", "f%5x.raw"}, 64, "'%5x'"},
        Refusal{{"capture", "/dev/video2", "--output", "f%-3d.raw"}, 64, "'%-'"},
        Refusal{{"capture", "/dev/video2", "--output", "f%0999d.raw"}, 64, "width up to 20"},
        Refusal{{"capture", "/dev/video2", "--output", "f%d-%d.raw"}, 64, "has more"},
        Refusal{{"capture", "/dev/video2", "--output", "f%"}, 64, "'%'"},
        // The extension says what the file receives; one that says nothing
        // is not taken for raw bytes.
        Refusal{{"capture", "/dev/video2", "--output", "x.bmp"},
                64,
                "--output x.bmp: name the file .png, .jpg, .jpeg (an image), .raw or .yuv (the "
                "frame's bytes), or give - for standard output"},
        Refusal{{"capture", "/dev/video2", "--output", "frame"}, 64, "--output frame: name"},
        Refusal{{"capture", "/dev/video2", "--output", "f-%03d.tiff"}, 64, "--output f-%03d"},
        Refusal{{"imu", "/dev/video0"}, 1, "is not one of the maker's cameras"},
        // The USB bridge's I2C tunnel carries register addresses of up to two
        // bytes; a register that does not fit is not cut short.
        Refusal{{"i2c", "read", "/dev/video2", "0x48", "0x4000", "--reg-length", "3"},
                1,
                "--reg-length 3: /dev/video2 sends register addresses of 0, 1 or 2 bytes"},
        Refusal{{"i2c", "write", "/dev/video2", "0x48", "0x4000", "1", "--reg-length", "4"},
                1,
                "--reg-length 4: /dev/video2 sends register addresses of 0, 1 or 2 bytes"},
        Refusal{{"i2c", "read", "/dev/video2", "0x48", "0x4000", "--reg-length", "1"},
                1,
                "register 0x4000 does not fit in --reg-length 1 byte"},
        Refusal{{"bogus"}, 64, "unknown command 'bogus'"},
        Refusal{{"list", "--bogus"}, 64, "was not expected: --bogus"}));

TEST(Oxcam, InfoShowsWhatWasReadAndFailsForWhatWasNot) {
  // The module behind the bridge acknowledges nothing on its I2C bus; the
  // bridge itself still answers.
  TempDir folder;
  const std::string board = folder.Write("board.yaml", R"yaml(
uvc-cameras:
  - card: QBS camera
    vendor-id: 0x2b03
    product-id: 0x0c31
    serial: ABC123456
    module:
      faults:
        nak-transfers: 1000
)yaml");
  OxcamRun run = RunOxcam({"--virtual", board, "info", "/dev/video0"});
  // The exit status is 1 although standard output is complete: fields that could not be read are
  // marked in place and named together on standard error.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Bridge firmware: 24.03.05.01\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Sensor format:   (could not be read)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Boot data:       (could not be read)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("oxcam: could not read Sensor format, Boot data"), std::string::npos)
      << run.err;

  run = RunOxcam({"--virtual", board, "--json", "info", "/dev/video0"});
  EXPECT_EQ(run.status, 1);
  rapidjson::Document info;
  ASSERT_FALSE(info.Parse(run.out.c_str()).HasParseError()) << run.out;
  EXPECT_STREQ(info["maker"]["bridge_firmware"].GetString(), "24.03.05.01");
  // In JSON the unread fields are present with null values, next to the bridge firmware that was
  // read.
  EXPECT_TRUE(info["maker"]["sensor_format"].IsNull());
  EXPECT_TRUE(info["maker"]["boot_data"].IsNull());
}

}  // namespace
