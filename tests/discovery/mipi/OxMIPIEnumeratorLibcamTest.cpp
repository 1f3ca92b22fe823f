// Link set-up through libcamera on the virtual Raspberry Pi 5: which sensor
// is probed with which camera name, which are skipped, and how the probe's
// status ends the enumeration.
#include "discovery/mipi/OxMIPIEnumeratorLibcam.h"

#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <optional>
#include <stdexcept>

#include "discovery/mipi/OxMIPIEnumeratorV4L2.h"
#include "platform/ShellQuote.h"
#include "support/BoardTemplate.h"
#include "support/ForwardingPlatform.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"

namespace {

// Device-tree path of the sensor; the probe passes it as the libcamera camera name.
constexpr char kSensorNode[] = "/base/soc/i2c0mux/i2c@1/zeps@48";

std::string Rpi5Text() {
  return TemplateText("rpi5");
}

// The camera name is quoted for the inner shell, and the whole pipeline is quoted again as the
// bash -c argument. timeout 0.2 cuts off a pipeline that keeps streaming, and timeout then exits
// with 124.
std::string ProbeCommand(const std::string& camera) {
  return "bash -c " + ox::platform::ShellQuote(
                          "GST_DEBUG=0 timeout 0.2 gst-launch-1.0 libcamerasrc "
                          "camera-name=" +
                          ox::platform::ShellQuote(camera) + " ! fakesink silent=true &>/dev/null");
}

// The board, with the commands it is given kept and, when `status` is set,
// answered with that wait status instead of the board's own.
class ProbeWatch : public ForwardingPlatform {
 public:
  // commands refers to the fixture's vector. With no answer, the wrapped board runs the command
  // itself.
  ProbeWatch(std::unique_ptr<ox::platform::Platform> board, std::vector<std::string>& commands,
             std::optional<ox::platform::CommandResult> answer)
      : ForwardingPlatform(std::move(board)), commands(commands), answer(std::move(answer)) {}

  ox::platform::CommandResult RunCommand(const std::string& command) override {
    commands.push_back(command);
    return answer ? *answer : ForwardingPlatform::RunCommand(command);
  }

 private:
  std::vector<std::string>& commands;
  std::optional<ox::platform::CommandResult> answer;
};

ox::platform::CommandResult Ended(int status) {
  ox::platform::CommandResult result;
  result.started = true;
  // Puts the exit code in bits 8 to 15, as a wait status for a normal exit. Ended(124) gives
  // 31744, and WEXITSTATUS reads that back as 124.
  result.waitStatus = status << 8;
  return result;
}

class LibcamEnumerationTest : public testing::Test {
 protected:
  // Debug level, so the skip messages checked below reach the log capture.
  void SetUp() override { OxSetLogLevel(OX_LOG_LEVEL_DEBUG); }

  void Install(const std::string& boardText,
               std::optional<ox::platform::CommandResult> answer = std::nullopt) {
    std::string error;
    auto board = ox::virt::LoadBoardText(boardText, error, ox::virt::BoardOptions{});
    // ASSERT_TRUE in this void helper returns only from Install, not from the test.
    ASSERT_TRUE(board) << error;
    ox::platform::Install(std::make_unique<ProbeWatch>(std::move(board), commands, answer));
  }

  // Enumerates once with a list already holding one record, which must come
  // back as it went in.
  int Enumerate() {
    cameraInfo usb;
    usb.devicePath = "/dev/video9";
    // The record the enumerator is handed must come back unchanged: this step adds no records.
    std::vector<cameraInfo> records = {usb};
    OxMIPIEnumeratorLibcam enumerator;
    const int result = enumerator.Enumerate(records);
    EXPECT_EQ(records.size(), 1u);
    // The conditional keeps front() off an empty vector if the size check above failed.
    EXPECT_EQ(records.empty() ? "" : records.front().devicePath, "/dev/video9");
    return result;
  }

  std::vector<std::string> commands;
  LogCapture log;
};

TEST_F(LibcamEnumerationTest, SensorIsProbedByItsDeviceTreeNode) {
  // Moves the sensor to the two-digit bus 10, in both its client name and its bus entry.
  Install(ReplacedAll(ReplacedAll(Rpi5Text(), "zeps 4-0048", "zeps 10-0048"), "bus: 4", "bus: 10"));
  OxMIPIEnumeratorLibcam enumerator;
  std::string target;
  ASSERT_EQ(enumerator.GetDevicesymLink("/sys/bus/i2c/devices/10-0048/of_node", target), 0);
  // The link target is the device-tree prefix followed by kSensorNode, and the command below uses
  // just the part after that prefix.
  EXPECT_EQ(target, std::string("/sys/firmware/devicetree") + kSensorNode);
  // The board's camera streams until the time-out: status 124.
  EXPECT_EQ(Enumerate(), -1);
  EXPECT_EQ(commands, std::vector<std::string>{ProbeCommand(kSensorNode)});
}

TEST_F(LibcamEnumerationTest, ProbeStatusDecidesTheResult) {
  ox::platform::CommandResult notStarted;
  // Only an exit of 0 gives 0. Exits 1, 124 and 127, and a default-constructed result, all give
  // -1.
  const std::pair<ox::platform::CommandResult, int> cases[] = {
      {Ended(0), 0}, {Ended(1), -1}, {Ended(124), -1}, {Ended(127), -1}, {notStarted, -1}};
  for (const auto& [answer, expected] : cases) {
    commands.clear();
    Install(Rpi5Text(), answer);
    EXPECT_EQ(Enumerate(), expected) << answer.waitStatus;
    // Every case runs exactly one probe, so only the status differs between rows.
    EXPECT_EQ(commands.size(), 1u);
  }
}

TEST_F(LibcamEnumerationTest, NameWithoutTheSensorPrefixIsSkipped) {
  // Ended(1) would make any probe fail. A result of 0 with no commands shows the sensor was
  // skipped before probing.
  Install(ReplacedAll(Rpi5Text(), "zeps 4-0048", "cam-zeps"), Ended(1));
  EXPECT_EQ(Enumerate(), 0);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(log.Logged("debug", "Enumerate", "Unexpected sensor name format: cam-zeps"))
      << log.Text();
}

TEST_F(LibcamEnumerationTest, NodeOutsideTheSocIsSkipped) {
  // The same node, moved under /base/axi instead of /base/soc.
  Install(ReplacedAll(Rpi5Text(), kSensorNode, "/base/axi/rp1/i2c@88000/zeps@48"), Ended(1));
  EXPECT_EQ(Enumerate(), 0);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(log.Logged("debug", "Enumerate",
                         "Unexpected symlink format: "
                         "/sys/firmware/devicetree/base/axi/rp1/i2c@88000/zeps@48"))
      << log.Text();
}

TEST_F(LibcamEnumerationTest, SensorWithoutAnOfNodeEndsTheEnumeration) {
  // Drops the sensor's of-node entry. Ended(0) would have succeeded had a probe run, so the -1
  // comes from the failed link lookup.
  Install(ReplacedAll(Rpi5Text(), std::string("of-node: ") + kSensorNode, "drop-off-after: 1000"),
          Ended(0));
  EXPECT_EQ(Enumerate(), -1);
  EXPECT_TRUE(commands.empty());
}

TEST_F(LibcamEnumerationTest, LinkResolutionFollowsTheBoardsLinks) {
  Install(Rpi5Text());
  OxMIPIEnumeratorLibcam enumerator;
  std::string target = "kept";
  // A plain file and a missing client both return -1 and leave target as it was.
  EXPECT_EQ(enumerator.GetDevicesymLink("/sys/bus/i2c/devices/4-0048/name", target), -1);
  EXPECT_EQ(enumerator.GetDevicesymLink("/sys/bus/i2c/devices/4-0049/of_node", target), -1);
  EXPECT_EQ(target, "kept");
  ASSERT_EQ(enumerator.GetDevicesymLink("/sys/bus/i2c/devices/4-0048", target), 0);
  // The client's directory entry is itself a link to its platform device path.
  EXPECT_EQ(target, "/sys/devices/platform/1f00088000.i2c/i2c-4/4-0048");
}

// The template with csi2's first source not yet linked to its capture node:
// the board as it boots, before libcamera has opened the camera.
TEST_F(LibcamEnumerationTest, V4l2EnumerationFindsTheCameraThroughTheLinksTheProbeEnabled) {
  Install(ReplacedAll(Rpi5Text(),
                      "{source: \"csi2:1\", sink: \"rp1-cfe-csi2_ch0:0\", enabled: true}",
                      "{source: \"csi2:1\", sink: \"rp1-cfe-csi2_ch0:0\"}"));
  std::vector<cameraInfo> before;
  // Before the probe, the V4L2 enumerator finds no enabled route to a capture node.
  EXPECT_EQ(OxMIPIEnumeratorV4L2(OxConfigMap{}).Enumerate(before), 0);
  EXPECT_TRUE(before.empty());

  // No answer is set, so the virtual board runs the probe, and that enables the link.
  EXPECT_EQ(Enumerate(), -1);  // the camera streamed until the time-out
  std::vector<cameraInfo> after;
  EXPECT_EQ(OxMIPIEnumeratorV4L2(OxConfigMap{}).Enumerate(after), 0);
  ASSERT_EQ(after.size(), 1u);
  // After the probe, the same V4L2 scan finds the capture node, its sensor sub-device and its bus.
  EXPECT_EQ(after[0].devicePath, "/dev/video0");
  EXPECT_EQ(after[0].sensorEntity, "/dev/v4l-subdev0");
  EXPECT_EQ(after[0].i2cBus, 4);
}

}  // namespace
