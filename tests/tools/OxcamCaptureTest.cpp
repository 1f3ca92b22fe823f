// oxcam capture on the built-in virtual board: the mode it picks, the rate
// it reports and the files it writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

// Each test gets its own TempDir, so output files never clash between tests and all of them are
// removed when the test ends.
class OxcamCapture : public ::testing::Test {
 protected:
  // Captures into `name` below a fresh folder and returns the file's bytes.
  std::string Capture(std::vector<std::string> options, const std::string& name) {
    const std::string path = folder.Path() + "/" + name;
    // The fixed words go in front of the caller's options. For example, Capture({"--format",
    // "UYVY"}, "f.raw") runs `--virtual=default capture /dev/video2 --count 2 --format UYVY
    // --output <folder>/f.raw`.
    options.insert(options.begin(), {"capture", "/dev/video2", "--count", "2"});
    options.insert(options.end(), {"--output", path});
    const OxcamRun run = RunOxcam(OnVirtualBoard(options));
    EXPECT_EQ(run.status, 0) << run.err;
    // With a file as the output, the frame report is expected on standard output. Compare the "-"
    // case below, where it moves to standard error.
    EXPECT_NE(run.out.find("Received 2 frames"), std::string::npos) << run.out;
    // TempDir::Read gives an empty string for a file that was never written, so callers see a
    // missing output as size 0.
    return folder.Read(name);
  }

  TempDir folder;
};

TEST_F(OxcamCapture, PngIsAnImageAPersonCanOpen) {
  const std::string png = Capture({}, "frame.png");
  ASSERT_GT(png.size(), 8u);
  // The eight-byte PNG signature is compared with an explicit length, so the whole signature is
  // checked byte for byte.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(OxcamCapture, RawIsTheFrameAsDelivered) {
  // UYVY holds 2 bytes per pixel, so one 640x480 frame is 640 × 480 × 2 = 614400 bytes with
  // nothing added around it.
  const std::string raw = Capture({"--format", "UYVY", "--size", "640x480"}, "frame.raw");
  EXPECT_EQ(raw.size(), 640u * 480u * 2u);
}

TEST_F(OxcamCapture, NumberedOutputKeepsEveryFrame) {
  // The printf-style pattern numbers frames from 0. With --count 2, the frames land in f-000.raw
  // and f-001.raw, each a full 614400-byte frame.
  Capture({"--format", "UYVY"}, "f-%03d.raw");
  EXPECT_EQ(folder.Read("f-000.raw").size(), 640u * 480u * 2u);
  EXPECT_EQ(folder.Read("f-001.raw").size(), 640u * 480u * 2u);
}

TEST_F(OxcamCapture, DoublePercentIsALiteralPercentSign) {
  const std::string raw = Capture({"--format", "UYVY"}, "100%%.raw");
  // A file named literally "100%%.raw" must not exist, and Read reports that as empty.
  EXPECT_EQ(raw.size(), 0u);  // no file of that literal name
  EXPECT_EQ(folder.Read("100%.raw").size(), 640u * 480u * 2u);
}

// A directory already holds the target's name. The test expects exit status 1, a "cannot write"
// message, and afterwards only that directory in the folder, with no leftover temporary file.
TEST_F(OxcamCapture, ATargetThatCannotBeReplacedKeepsItsContentAndLeavesNoPartialFile) {
  // A folder in the target's place: the finished frame cannot be renamed
  // over it, and nothing else may be left behind.
  ASSERT_EQ(mkdir((folder.Path() + "/frame.raw").c_str(), 0700), 0);
  const OxcamRun run = RunOxcam(
      OnVirtualBoard({"capture", "/dev/video2", "--output", folder.Path() + "/frame.raw"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write " + folder.Path() + "/frame.raw"), std::string::npos)
      << run.err;
  size_t entries = 0;
  // directory_iterator skips "." and "..", so the count of 1 is the blocking directory alone.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST_F(OxcamCapture, JpgOfMjpgIsTheCamerasJpeg) {
  const std::string jpeg = Capture({"--format", "MJPG"}, "frame.jpg");
  ASSERT_GT(jpeg.size(), 4u);
  // FF D8 and FF D9 are JPEG's start-of-image and end-of-image markers, so the file must be one
  // whole JPEG.
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
}

TEST_F(OxcamCapture, ExtensionsAreReadInAnyCase) {
  const std::string png = Capture({}, "frame.PNG");
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(Capture({"--format", "UYVY", "--size", "640x480"}, "frame.YUV").size(),
            640u * 480u * 2u);
}

// With "-" as the output, the frames and the report share the process. The raw frames fill
// standard output, exactly 3 × 614400 = 1843200 bytes, and the report must go to standard error so
// it does not mix into the frame data.
TEST(OxcamCaptureToStandardOutput, EveryFrameGoesOutAndTheReportGoesToStandardError) {
  const OxcamRun run =
      RunOxcam(OnVirtualBoard({"capture", "/dev/video2", "--format", "UYVY", "--size", "640x480",
                               "--count", "3", "--output", "-"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.size(), 3u * 640u * 480u * 2u);
  EXPECT_NE(run.err.find("Received 3 frames"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Wrote every frame to standard output\n"), std::string::npos) << run.err;
}

// Every row of 'oxcam formats' is the mode that capture --mode streams.
TEST(OxcamCaptureMode, IsTheNumberOfTheFormatsList) {
  const OxcamRun formats = RunOxcam(OnVirtualBoard({"formats", "/dev/video2"}));
  ASSERT_EQ(formats.status, 0) << formats.err;
  std::istringstream rows(formats.out);
  std::string row;
  std::getline(rows, row);  // the heading
  // The regex groups are, in order: mode number, format code, width, height and rate. regex_match
  // must cover the whole row, so a row of any other shape fails the test.
  const std::regex mode("([0-9]+) +([A-Z0-9]+) +([0-9]+)x([0-9]+) +([0-9]+)");
  int modes = 0;
  // modes grows once per row after the heading, and each row runs its own oxcam capture with
  // --mode set to that row's number.
  for (; std::getline(rows, row); ++modes) {
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(row, fields, mode)) << row;
    const OxcamRun run = RunOxcam(OnVirtualBoard({"capture", "/dev/video2", "--mode", fields[1]}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Capturing 1 frame of " + fields[2].str() + " " + fields[3].str() + "x" +
                           fields[4].str() + " at " + fields[5].str() + " fps from /dev/video2\n"),
              std::string::npos)
        << row << "\n"
        << run.out;
  }
  // The built-in board's /dev/video2 lists twelve modes.
  EXPECT_EQ(modes, 12);
}

struct FormatName {
  const char* camera;
  const char* given;
  const char* shown;  // the V4L2 code
};

// gtest prints a parameter through PrintTo, so a failure names the spelling that was given.
void PrintTo(const FormatName& name, std::ostream* out) {
  *out << name.given;
}

class OxcamCaptureFormat : public ::testing::TestWithParam<FormatName> {};

TEST_P(OxcamCaptureFormat, IsNamedByItsV4l2CodeOrTheSdksNameInAnyCase) {
  const OxcamRun run =
      RunOxcam(OnVirtualBoard({"capture", GetParam().camera, "--format", GetParam().given}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(std::string("Capturing 1 frame of ") + GetParam().shown + " "),
            std::string::npos)
      << run.out;
}

// YUY2 is accepted as another name for YUYV, and case is ignored. /dev/video0 offers YUYV, while
// /dev/video2 offers UYVY and MJPG.
INSTANTIATE_TEST_SUITE_P(Names, OxcamCaptureFormat,
                         ::testing::Values(FormatName{"/dev/video0", "YUYV", "YUYV"},
                                           FormatName{"/dev/video0", "yuyv", "YUYV"},
                                           FormatName{"/dev/video0", "YUY2", "YUYV"},
                                           FormatName{"/dev/video0", "yuy2", "YUYV"},
                                           FormatName{"/dev/video2", "uyvy", "UYVY"},
                                           FormatName{"/dev/video2", "Mjpg", "MJPG"}));

struct RateCase {
  const char* count;
  // report is a regex, matched against everything on standard output after the prefix, trailing
  // newline included.
  const char* report;  // after "Received N frame(s) (0 corrupted dropped): "
};

class OxcamRate : public ::testing::TestWithParam<RateCase> {};

// At 60 fps, one or two frames give no rate. Three frames give a rate with one decimal, and
// nothing may follow its line.
TEST_P(OxcamRate, IsMeasuredOverThreeFramesOrMore) {
  const OxcamRun run = RunOxcam(
      OnVirtualBoard({"capture", "/dev/video2", "--fps", "60", "--count", GetParam().count}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string received = "(0 corrupted dropped): ";
  const size_t report = run.out.find(received);
  ASSERT_NE(report, std::string::npos) << run.out;
  const std::string rate = run.out.substr(report + received.size());
  EXPECT_TRUE(std::regex_match(rate, std::regex(GetParam().report))) << rate;
}

INSTANTIATE_TEST_SUITE_P(Counts, OxcamRate,
                         ::testing::Values(RateCase{"1", "too few frames to measure the rate\n"},
                                           RateCase{"2", "too few frames to measure the rate\n"},
                                           RateCase{"3", "[0-9]+\\.[0-9] frames per second\n"}));

}  // namespace

namespace {

// oxcam capture of each family's ZEPS module, on that family's template.
class OxcamMipiCapture : public testing::TestWithParam<const char*> {
 protected:
  OxcamRun Capture(std::vector<std::string> options) {
    // Each family's board file is passed to --virtual as a path, and the camera is named "0"
    // rather than by a /dev path.
    std::vector<std::string> arguments = {
        "--virtual", std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/" + GetParam() + ".yaml",
        "capture",   "0",
        "--count",   "2"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunOxcam(arguments);
  }

  TempDir folder;
};

TEST_P(OxcamMipiCapture, SavesAPictureOfTheModule) {
  const OxcamRun run = Capture({"--output", folder.Path() + "/frame.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.Read("frame.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The suite runs once for each of the ten board families.
INSTANTIATE_TEST_SUITE_P(Families, OxcamMipiCapture,
                         testing::Values("ti", "imx95", "imx93", "imx8mm", "imx8mp", "imx6s",
                                         "rpi4", "rpi5", "ipu6", "jetson"));

TEST(OxcamMipiDmabufCapture, TheFrameThroughItsDescriptorIsTheWholeFrame) {
  TempDir folder;
  const OxcamRun run =
      RunOxcam({"--virtual", std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/imx95.yaml",
                "capture", "0", "--format", "YUYV", "--size", "1280x720", "--dmabuf", "--output",
                folder.Path() + "/frame.raw"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.Read("frame.raw").size(), 1280u * 720u * 2u);
}

TEST(OxcamMipiDmabufCapture, AUsbCameraHasNoDescriptorsToHandOut) {
  const OxcamRun run = RunOxcam(OnVirtualBoard({"capture", "/dev/video2", "--dmabuf"}));
  EXPECT_NE(run.status, 0);
  // The USB webcam path must fail with a nonzero status, and its error text must carry the SDK's
  // result -3.
  EXPECT_NE(run.err.find("result -3"), std::string::npos) << run.err;
}

}  // namespace
