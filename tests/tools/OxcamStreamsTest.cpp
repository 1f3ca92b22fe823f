// What oxcam writes where: its data alone on standard output, the library's
// messages on standard error, and no error for a question a camera's class
// cannot answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunOxcam.h"

namespace {

TEST(OxcamStreams, LibraryMessagesGoToStandardErrorAndLeaveTheDataAlone) {
  const OxcamRun run = RunOxcam(OnVirtualBoard({"--log-level", "debug", "list"}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The list exactly as a run without messages prints it.
  const OxcamRun quiet = RunOxcam(OnVirtualBoard({"list"}));
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_NE(quiet.out.find("3: HD Webcam (/dev/video0)\n"), std::string::npos) << quiet.out;
  EXPECT_EQ(run.out, quiet.out);
  EXPECT_NE(run.err.find("] [debug] "), std::string::npos) << run.err;
}

TEST(OxcamStreams, HelpIsDataOnStandardOutput) {
  const OxcamRun run = RunOxcam({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage:"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

// Every reading command on every USB camera of the board: a webcam and the
// QBS, QBI and QBM cameras.
class OxcamQuietReading : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(OxcamQuietReading, AsksOnlyWhatTheCameraCanAnswer) {
  const auto [command, camera] = GetParam();
  const OxcamRun run = RunOxcam(OnVirtualBoard({command, camera}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(run.out.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryCamera, OxcamQuietReading,
                         ::testing::Combine(::testing::Values("info", "formats", "controls"),
                                            ::testing::Values("/dev/video0", "/dev/video2",
                                                              "/dev/video4", "/dev/video6")));

class OxcamGenericServed : public ::testing::TestWithParam<std::vector<std::string>> {};

// The ZEPI MIPI module is one of the maker's products that the SDK serves
// as a generic camera.
TEST_P(OxcamGenericServed, AMakerFunctionOnAMakerProductServedAsGenericSaysSoOnce) {
  const OxcamRun run = RunOxcam(OnVirtualBoard(GetParam()));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "oxcam: /dev/video10 is served as a generic camera: this SDK build does not have its "
            "family's own functions yet\n");
}

INSTANTIATE_TEST_SUITE_P(
    ZepiModule, OxcamGenericServed,
    ::testing::Values(std::vector<std::string>{"i2c", "ap1302-read", "/dev/video10", "0x0000"},
                      std::vector<std::string>{"get", "/dev/video10", "isp-gamma"},
                      std::vector<std::string>{"set", "/dev/video10", "isp-gamma", "2.2"},
                      std::vector<std::string>{"imu", "/dev/video10"},
                      std::vector<std::string>{"export-config", "/dev/video10", "/nonexistent/x"}));

}  // namespace
