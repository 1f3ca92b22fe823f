// oxcam on the built-in board's ZEPS module: what it tells of the camera,
// and property writes that the next run finds in the module's registers
// through the state folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kZeps = "/dev/video8";
constexpr const char* kZepm = "/dev/video9";

class OxcamZepsTest : public ::testing::Test {
 protected:
  // A run on the built-in board, with its devices' state in a folder kept
  // between the runs of one test.
  OxcamRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--virtual=default", "--state", state.Path()});
    return RunOxcam(arguments);
  }

  TempDir state;
};

TEST_F(OxcamZepsTest, InfoTellsWhereTheModuleSits) {
  const OxcamRun run = Run({"info", kZeps});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Interface"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("MIPI"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/dev/i2c-3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("0x48"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/dev/v4l-subdev"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ZEPS-AR0234"), std::string::npos) << run.out;
}

TEST_F(OxcamZepsTest, ASetIsInTheRegistersOfTheNextRun) {
  ASSERT_EQ(Run({"set", kZeps, "isp-contrast", "2.5"}).status, 0);
  const OxcamRun get = Run({"get", kZeps, "isp-contrast"});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_NE(get.out.find("2.5"), std::string::npos) << get.out;
  const OxcamRun read = Run({"i2c", "read", kZeps, "0x48", "0x3144", "--length", "2"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "78 00\n");
}

TEST_F(OxcamZepsTest, ModuleCommandsWork) {
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"controls", kZeps}, {"defaults", kZeps}, {"firmware", kZeps}}) {
    const OxcamRun run = Run(command);
    EXPECT_EQ(run.status, 0) << command[0] << ": " << run.err;
  }
  TempDir out;
  const OxcamRun exported = Run({"export-config", kZeps, out.Path() + "/zeps.bin"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(Run({"imu", kZeps}).status, 0) << "a ZEPS module has no IMU";
  const OxcamRun imu = Run({"imu", kZepm});
  EXPECT_EQ(imu.status, 0) << imu.err;
  EXPECT_NE(imu.out.find("Temperature"), std::string::npos) << imu.out;
}

}  // namespace
