// Sensor access over an ISP whose register accesses fail where the test
// says: a failed ISP access is never taken for a finished transfer, a word
// that was never read, or a fuse read-out that was switched on.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"

namespace {

cameraInfo Record() {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.deviceName = "ISP camera";
  return record;
}

// An AP1302 as register memory whose transfer engine finishes at once and
// delivers `sensorWord` on a read. Every access is recorded as "R 60AC" or
// "W 60A6=304C"; the accesses in `failing` fail, a write also when only its
// register is listed ("W 60A6").
class ScriptedIsp : public OxOrvaneCamera {
 public:
  ScriptedIsp() : OxOrvaneCamera(Record()) {}

  uint8_t GetSensorFormatDeviceAddr() override { return 0x48; }
  uint16_t GetWidthRegisterAddr() const override { return 0; }
  uint16_t GetHeightRegisterAddr() const override { return 0; }
  uint16_t GetFormatRegisterAddr() const override { return 0; }

  int AP1302I2CRead(uint16_t reg, uint16_t& value) override {
    accesses.push_back("R " + Hex(reg));
    if (failing.count(accesses.back())) return -1;
    value = registers[reg];
    return 0;
  }
  int AP1302I2CWrite(uint16_t reg, uint16_t value) override {
    accesses.push_back("W " + Hex(reg) + "=" + Hex(value));
    if (failing.count(accesses.back()) || failing.count("W " + Hex(reg))) return -1;
    registers[reg] = value;
    if (reg == 0x60AC && value == 0x6032) registers[0x60A4] = sensorWord;
    if (reg == 0x60AC) registers[0x60AC] = 0;
    return 0;
  }

  static std::string Hex(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
  }

  std::map<uint16_t, uint16_t> registers;
  std::set<std::string> failing;
  uint16_t sensorWord = 0x0A56;
  std::vector<std::string> accesses;
};

class OxAP1302SensorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The board's clock, so that the sensor's settling waits take no time.
    ox::platform::Install(ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{}));
    OxSetLogLevel(OX_LOG_LEVEL_TRACE);
    log.Attach();
  }

  size_t Count(const std::string& access) const {
    return static_cast<size_t>(std::count(isp.accesses.begin(), isp.accesses.end(), access));
  }

  ScriptedIsp isp;
  LogCapture log;
};

// A status that cannot be read says nothing about the engine: a write to a
// camera that stopped answering is a failure, not a success.
TEST_F(OxAP1302SensorTest, UnreadableStatusIsNotIdle) {
  isp.failing = {"R 60AC"};
  EXPECT_EQ(isp.AP1302SensorRegisterWrite(0x20, 0x3040, 0x4000), -1);
  EXPECT_EQ(Count("R 60AC"), 20u);
  EXPECT_EQ(Count("W 60AC=0301"), 0u);
  EXPECT_TRUE(log.Contains("[error] ISP camera: AP1302SensorRegisterWrite I2C BUS 1 Check Fail!\n"))
      << log.Text();

  uint16_t value = 0x5555;
  EXPECT_EQ(isp.AP1302SensorRegisterRead(0x20, 0x3000, value), -1);
  EXPECT_EQ(Count("R 60AC"), 20u + 21u);
  EXPECT_EQ(value, 0x5555);
}

// A transfer register that was not written would start the transfer with
// what it held before: another register, another value, another sensor.
TEST_F(OxAP1302SensorTest, TransferIsNotStartedOverARegisterThatWasNotWritten) {
  for (const char* reg : {"W 60A2", "W 60A6"}) {
    SCOPED_TRACE(reg);
    isp.accesses.clear();
    isp.failing = {reg};
    uint16_t value = 0x5555;
    EXPECT_EQ(isp.AP1302SensorRegisterWrite(0x20, 0x3040, 0x4000), -1);
    EXPECT_EQ(isp.AP1302SensorRegisterRead(0x20, 0x3000, value), -1);
    EXPECT_EQ(value, 0x5555);
    EXPECT_EQ(Count("W 60AC=0301") + Count("W 60AC=6032"), 0u);
  }
  EXPECT_TRUE(log.Contains(
      "[error] ISP camera: AP1302SensorRegisterRead Write ISP Register 0x60a6 Fail!\n"))
      << log.Text();
}

TEST_F(OxAP1302SensorTest, WordThatCannotBeReadBackIsNoValue) {
  isp.failing = {"R 60A4"};
  uint16_t value = 0x5555;
  EXPECT_EQ(isp.AP1302SensorRegisterRead(0x20, 0x3000, value), -1);
  EXPECT_EQ(value, 0x5555);
  EXPECT_TRUE(
      log.Contains("[error] ISP camera: AP1302SensorRegisterRead Read ISP Register 0x60a4 Fail!\n"))
      << log.Text();
}

// An ISP that never answers is given up after fifty tries. Fuse registers
// read as zeros until the read-out is on: an ID read without it would be
// reported as the sensor's, so a read-out that cannot be switched on ends
// the read before any fuse word is asked for.
TEST_F(OxAP1302SensorTest, UniqueIdFailsWhereTheIspOrTheSensorDoes) {
  struct Case {
    const char* failing;
    const char* message;
    const char* counted;  // an access, and how often it came
    size_t count;
  };
  const Case cases[] = {
      {"R 0000", "Check ISP ID Fail!", "R 0000", 50},
      {"W 60A6=304C", "Enable FuseID Read Fail", "W 60A2=3800", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    isp.accesses.clear();
    isp.failing = {c.failing};
    std::string uid = "unchanged";
    EXPECT_EQ(isp.GetSensorUniqueID(uid), -1);
    EXPECT_EQ(uid, "unchanged");
    EXPECT_EQ(Count(c.counted), c.count);
    EXPECT_TRUE(
        log.Contains(std::string("[error] ISP camera: GetSensorUniqueID ") + c.message + "\n"))
        << log.Text();
  }
}

// A sensor that stays in standby is still asked for its ID: the wake-up is
// tried ten times, its failure only logged.
TEST_F(OxAP1302SensorTest, SensorThatDoesNotWakeIsStillRead) {
  isp.registers[0x601A] = 0x0200;
  isp.failing = {"W 601A"};
  std::string uid;
  ASSERT_EQ(isp.GetSensorUniqueID(uid), 0) << log.Text();
  EXPECT_EQ(uid, "0A560A560A560A560A560A560A560A56");
  EXPECT_EQ(Count("W 601A=0380"), 1u);
  EXPECT_EQ(Count("R 601A"), 1u + 10u);
  EXPECT_TRUE(log.Contains("[error] ISP camera: GetSensorUniqueID Wake Sensor Up Fail!\n"))
      << log.Text();
}

}  // namespace
