// The Intel sensor map: which position of the camera HAL's sensor file a
// ZEPS module's name and I2C bus lead to, and what a missing, malformed or
// empty file gives.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "stream/mipi/MIPICameraStreamer.h"
#include "support/ForwardingPlatform.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"

namespace {

constexpr const char* kMapFile = "/etc/camera/ipu_adl/sensors/zeps.xml";

// A board without cameras whose sensor map file has the given text (none:
// no file).
class SensorMapBoard : public ForwardingPlatform {
 public:
  explicit SensorMapBoard(std::optional<std::string> map)
      : ForwardingPlatform(ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{})),
        map(std::move(map)) {}
  std::optional<std::string> ReadFile(const std::string& path) override {
    if (path == kMapFile) return map;
    return ForwardingPlatform::ReadFile(path);
  }

 private:
  std::optional<std::string> map;
};

std::string Sensor(const std::string& name, const std::string& videoNodes) {
  return "<Sensor name=\"" + name + "\"><MediaCtlConfig>" + videoNodes +
         "</MediaCtlConfig></Sensor>";
}

std::string VideoNode(const std::string& name) {
  return "<videonode name=\"" + name + "\"/>";
}

const std::string kThreeSensors =
    "<?xml version=\"1.0\"?><CameraSettings>" +
    Sensor("ZEPS-AR0234-1", VideoNode("zeps ar0234 1-0010") + VideoNode("Intel IPU6 CSI2 1")) +
    Sensor("ov8856", VideoNode("ov8856 2-0036")) +
    Sensor("zeps-ar0830-4", VideoNode("zeps_ar0830 4-0048")) +
    Sensor("ZEPS-AR0234-2", VideoNode("zeps ar0234 2-0010")) + "</CameraSettings>";

struct Lookup {
  const char* deviceName;
  int bus;
  int index;  // -1: no sensor
};

class IpuSensorMapTest : public ::testing::Test {
 protected:
  void Install(std::optional<std::string> map) {
    ox::platform::Install(std::make_unique<SensorMapBoard>(std::move(map)));
  }
  void TearDown() override { ox::platform::Install(nullptr); }
};

TEST_F(IpuSensorMapTest, NameAndBusLeadToTheSensorsPosition) {
  Install(kThreeSensors);
  MIPICameraStreamer streamer{cameraInfo{}};
  const Lookup lookups[] = {
      {"ZEPS-AR0234-C", 1, 0},  // the third part of a two-dash name is cut off
      {"ZEPS-AR0234", 1, 0},    // one dash: taken as it is, in lower case
      {"zeps-ar0234", 2, 3},    // the same sensor on another bus: a later position
      {"ZEPS-AR0830-X", 4, 2},  // the sensor without zeps nodes still counted a position
      {"ZEPS-AR0234", 3, -1},   // no sensor on that bus
      {"OV8856", 2, -1},        // no zeps video node: no key
  };
  for (const Lookup& lookup : lookups) {
    EXPECT_EQ(streamer.GetDeviceNameFromIPUCameraMap(lookup.deviceName, lookup.bus), lookup.index)
        << lookup.deviceName << " on bus " << lookup.bus;
  }
}

TEST_F(IpuSensorMapTest, ALookupThatFindsNothingSaysWhat) {
  Install(kThreeSensors);
  MIPICameraStreamer streamer{cameraInfo{}};
  LogCapture log;
  EXPECT_EQ(streamer.GetDeviceNameFromIPUCameraMap("ZEPS-AR0234-C", 7), -1);
  EXPECT_TRUE(
      log.Logged("error", "GetDeviceNameFromIPUCameraMap",
                 "No matching sensor found in XML for devName: ZEPS-AR0234-C and i2cIdx: 7"))
      << log.Text();
}

TEST_F(IpuSensorMapTest, FilesThatGiveNoMap) {
  struct Case {
    const char* what;
    std::optional<std::string> map;
    const char* message;
  };
  const Case cases[] = {
      {"no file", std::nullopt, "Failed to load zeps.xml"},
      {"not XML", std::string("<CameraSettings><Sensor name="), "Failed to load zeps.xml"},
      {"no zeps sensor",
       "<CameraSettings>" + Sensor("ov8856", VideoNode("ov8856 2-0036")) + "</CameraSettings>",
       "No sensors found in XML"},
      // The first dash of the node's name follows a letter, not the bus.
      {"no bus digit",
       "<CameraSettings>" + Sensor("zeps-ar0234", VideoNode("zeps-ar0234 1-0010")) +
           "</CameraSettings>",
       "No sensors found in XML"},
  };
  for (const Case& each : cases) {
    Install(each.map);
    MIPICameraStreamer streamer{cameraInfo{}};
    LogCapture log;
    EXPECT_EQ(streamer.CreateIPUCameraMapFromXML(), -1) << each.what;
    EXPECT_EQ(streamer.GetDeviceNameFromIPUCameraMap("ZEPS-AR0234", 1), -1) << each.what;
    EXPECT_TRUE(log.Logged("error", "CreateIPUCameraMapFromXML", each.message)) << each.what << "\n"
                                                                                << log.Text();
  }
}

}  // namespace
