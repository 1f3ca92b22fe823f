// The libcamera probe as the Raspberry Pi 5 board's bash answers it: a camera
// named by an I2C client's device-tree node streams until the time-out.
#include "virtual/BashScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ShellQuote.h"
#include "virtual/Board.h"

namespace ox::virt {
namespace {

// The device-tree path of the sensor, which the probe uses as the libcamera camera name.
constexpr char kSensorNode[] = "/base/soc/i2c0mux/i2c@1/zeps@48";

// Builds the one script form the board answers. The camera name is quoted once inside the script,
// and the whole script is quoted again for bash -c. The last test in this file shows that other
// forms are not answered.
std::string Probe(const std::string& limit, const std::string& camera) {
  return "bash -c " +
         platform::ShellQuote("GST_DEBUG=0 timeout " + limit +
                              " gst-launch-1.0 libcamerasrc camera-name=" +
                              platform::ShellQuote(camera) + " ! fakesink silent=true &>/dev/null");
}

class BashProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    board = LoadBoardFile(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/rpi5.yaml", error,
                          BoardOptions{});
    ASSERT_TRUE(board) << error;
  }
  std::unique_ptr<VirtualPlatform> board;
};

TEST_F(BashProbeTest, SensorsOfNodeLeadsIntoTheDeviceTree) {
  // I2C client 4-0048's of_node resolves under /sys/firmware/devicetree to kSensorNode. This is
  // how a client is tied to the name the probe passes.
  EXPECT_EQ(board->RealPath("/sys/bus/i2c/devices/4-0048/of_node"),
            std::string("/sys/firmware/devicetree") + kSensorNode);
}

TEST_F(BashProbeTest, KnownCameraStreamsUntilTheTimeOut) {
  const auto before = board->MonotonicNow();
  const platform::CommandResult result = board->RunCommand(Probe("0.2", kSensorNode));
  EXPECT_TRUE(result.started);
  // A wait status keeps the exit code in its second byte, as waitpid's does. 124 is what timeout
  // exits with when its limit runs out.
  EXPECT_EQ(result.waitStatus, 124 << 8);
  EXPECT_EQ(result.output, "");
  // The board's monotonic clock moves by exactly the 0.2 s limit given to timeout.
  EXPECT_EQ(board->MonotonicNow() - before, std::chrono::milliseconds(200));
}

TEST_F(BashProbeTest, UnknownCameraFailsAtOnce) {
  const auto before = board->MonotonicNow();
  // A neighbouring address, a prefix of the node and an empty name must all exit with 1 and leave
  // the clock where it was.
  for (const char* camera : {"/base/soc/i2c0mux/i2c@1/zeps@36", "/base/soc", ""}) {
    const platform::CommandResult result = board->RunCommand(Probe("0.2", camera));
    EXPECT_EQ(result.waitStatus, 1 << 8) << camera;
    EXPECT_EQ(result.output, "") << camera;
  }
  EXPECT_EQ(board->MonotonicNow(), before);
}

TEST_F(BashProbeTest, OtherScriptsAreCommandsTheBoardDoesNotHave) {
  const std::string probe =
      "gst-launch-1.0 libcamerasrc camera-name=/base/soc/i2c0mux/i2c@1/zeps@48"
      " ! fakesink silent=true";
  ::testing::internal::CaptureStderr();
  // Each variant gets 127, the shell's status for a command not found. The variants are another
  // script, no redirect, a command after the probe, a limit that is not a number, an extra
  // argument, and the probe without bash -c. Standard error is captured only to keep the board's
  // messages out of the log.
  for (const std::string& command : std::vector<std::string>{
           "bash -c 'rm -rf /'", "bash probe.sh", "bash -c 'timeout 0.2 " + probe + "'",
           "bash -c 'timeout 0.2 " + probe + " &>/dev/null; reboot &>/dev/null'",
           "bash -c 'timeout soon " + probe + " &>/dev/null'",
           "bash -c 'timeout 0.2 " + probe + " extra=1 &>/dev/null'",
           "GST_DEBUG=0 timeout 0.2 " + probe + " &>/dev/null"}) {
    EXPECT_EQ(board->RunCommand(command).waitStatus, 127 << 8) << command;
  }
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace ox::virt
