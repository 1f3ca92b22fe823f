// The loader-mode switch of the I2C-upgrade camera on the built-in board's
// ZEPS module: the driver's control on the sensor sub-device, the hook
// command where that control is missing or fails, the hook's environment
// and how each way it can end is reported.
#include "families/zeps/OxZEPSI2CUpgradeCamera.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "camera/control/MIPICameraControl.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cModule.h"

namespace {

class OxZEPSI2CUpgradeCameraTest : public testing::Test {
 protected:
  void SetUp() override {
    auto made = ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{});
    board = made.get();
    ox::platform::Install(std::move(made));
    adapter = ox::virt::FindI2cAdapter(*board, "/dev/i2c-3");
    ASSERT_TRUE(adapter);
    log.Attach();
  }

  // The camera on bus `bus` at 0x48 with the sub-device `subdev` (may be
  // empty) and `hook`, its transport installed.
  std::shared_ptr<OxZEPSI2CUpgradeCamera> Camera(const std::string& subdev, const std::string& hook,
                                                 uint8_t bus = 3) {
    cameraInfo record;
    record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
    record.productType = OX_CAMERA_PRODUCT_S;
    record.devicePath = "/dev/null";
    record.deviceName = "ZEPS-HEADLESS-I2C";
    record.i2cBus = bus;
    record.i2cDevicePath = "/dev/i2c-" + std::to_string(bus);
    record.i2cAddress = 0x48;
    record.sensorEntity = subdev;
    auto camera = std::make_shared<OxZEPSI2CUpgradeCamera>(record, 0x48, hook);
    camera->InstallControl(std::make_shared<MIPICameraControl>(record));
    return camera;
  }

  // The module's loader line as its controller has it.
  int LoaderLine() {
    uint8_t mode = 0xFF;
    EXPECT_EQ(adapter->ModuleAt(0x48)->BslMode(mode), 0);
    return mode;
  }

  ox::virt::VirtualPlatform* board = nullptr;
  std::shared_ptr<ox::virt::I2cAdapterNode> adapter;
  LogCapture log;
};

TEST_F(OxZEPSI2CUpgradeCameraTest, TheDriversControlSwitchesTheLoaderWithoutTheHook) {
  auto camera = Camera("/dev/v4l-subdev0", "exit 3");
  ASSERT_EQ(camera->SetBSLMode(1), 0);
  EXPECT_EQ(LoaderLine(), 1);
  uint8_t mode = 0;
  ASSERT_EQ(camera->GetBSLMode(mode), 0);
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(camera->SetBSLMode(0), 0);
  EXPECT_EQ(LoaderLine(), 0);
  EXPECT_FALSE(log.Contains("BSL hook")) << log.Text();
}

TEST_F(OxZEPSI2CUpgradeCameraTest, TheHookEntersTheLoaderWhereTheDriverCannot) {
  struct Case {
    const char* name;
    std::string subdev;
    bool fallbackWarning;
  };
  const Case cases[] = {
      {"no sub-device", "", false},
      // The CSI-2 receiver's sub-device has no loader control.
      {"a sub-device without the control", "/dev/v4l-subdev1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    auto camera = Camera(c.subdev, "gpioset gpiochip0 12=1");
    ASSERT_EQ(camera->SetBSLMode(0), 0);
    EXPECT_EQ(LoaderLine(), 0) << "leaving the loader never runs the hook";
    ASSERT_EQ(camera->SetBSLMode(1), 0);
    EXPECT_EQ(LoaderLine(), 1);
    EXPECT_EQ(log.Contains("Failed to set BSL mode via subdev, fallback to hook."),
              c.fallbackWarning);
    EXPECT_FALSE(log.Contains("BSL hook command")) << log.Text();
    uint8_t mode = 0xFF;
    ASSERT_EQ(camera->GetBSLMode(mode), 0);
    EXPECT_EQ(mode, 0) << "nothing to read it from";
    // Back to the application for the next case.
    adapter->ModuleAt(0x48)->SetBslMode(0);
  }
}

TEST_F(OxZEPSI2CUpgradeCameraTest, EveryWayTheHookEndsIsReportedAndNoneFailsTheSwitch) {
  struct Case {
    std::string hook;
    uint8_t bus;
    std::string message;
  };
  const Case cases[] = {
      {"exit 124", 3, "BSL hook command exited with timeout code 124. command: exit 124"},
      // The hook finds the module's bus in its environment.
      {"exit $I2C_BUS", 7, "BSL hook command exited with code 7. command: exit $I2C_BUS"},
      {"no-such-tool --enter-loader", 3,
       "BSL hook command exited with code 127. command: no-such-tool --enter-loader"},
      {"gpioset gpiochip9 1=1", 3, "BSL hook command exited with code 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    log.Clear();
    EXPECT_EQ(Camera("", c.hook, c.bus)->SetBSLMode(1), 0);
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    EXPECT_TRUE(log.Contains(
        "BSL hook command failed, continue and rely on subsequent ping to verify BSL state."));
  }
  log.Clear();
  EXPECT_EQ(Camera("", "")->SetBSLMode(1), 0);
  EXPECT_EQ(log.Text(), "") << "no hook, nothing to run";
}

TEST_F(OxZEPSI2CUpgradeCameraTest, TheBusVariableIsGoneAfterTheHook) {
  setenv("I2C_BUS", "5", 1);
  Camera("", "true")->SetBSLMode(1);
  EXPECT_EQ(getenv("I2C_BUS"), nullptr);
}

TEST_F(OxZEPSI2CUpgradeCameraTest, WithoutATransportTheModeReadsZero) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.sensorEntity = "/dev/v4l-subdev0";
  OxZEPSI2CUpgradeCamera camera(record, 0x48, "");
  uint8_t mode = 0xFF;
  EXPECT_EQ(camera.GetBSLMode(mode), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(camera.HasControl());
}

}  // namespace
