// The built-in board's ZEPS module through the public API: discovered as
// a ZEPS camera, its image properties reach the driver's controls and the
// module's registers with the controller's encodings, its register items
// go over I2C.
#include <string>
#include <vector>

#include "e2e/MakerBoard.h"
#include "support/CameraAt.h"
#include "virtual/i2c/I2cHost.h"

namespace {

// The ZEPS module's node on the built-in board; CameraAt looks the camera up by this path, and
// SetUp asserts that one is found before opening it.
constexpr const char* kZeps = "/dev/video8";

class ZepsCameraTest : public maker_test::MakerBoard {
 protected:
  void SetUp() override {
    MakerBoard::SetUp();
    camera = CameraAt(kZeps);
    ASSERT_TRUE(camera);
    ASSERT_EQ(OxOpen(camera), 0);
  }
  // SetUp can stop at its assertion with no camera, so the close only runs when the pointer is
  // set.
  void TearDown() override {
    if (camera) OxClose(camera);
  }

  // Reads a register straight from the module at address 0x48 on bus 3, not through the camera,
  // and joins the two bytes high byte first: {0x12, 0x34} gives 0x1234.
  uint16_t Register(uint16_t reg) {
    ox::virt::I2cHost host(*board, "/dev/i2c-3");
    std::vector<uint8_t> word(2);
    EXPECT_EQ(host.Read(0x48, reg, word), 2);
    return static_cast<uint16_t>(word[0] << 8 | word[1]);
  }

  std::shared_ptr<OxCamera> camera;
};

TEST_F(ZepsCameraTest, IsTheMakersCameraOnItsI2cBus) {
  EXPECT_EQ(OxIsOrvaneCamera(camera), 0);
  OX_CAMERA_PRODUCT_TYPE product = OX_CAMERA_PRODUCT_UNKNOWN;
  ASSERT_EQ(OxGetDeviceProductType(camera, product), 0);
  EXPECT_EQ(product, OX_CAMERA_PRODUCT_S);
  OxMIPIConnection connection;
  ASSERT_EQ(OxGetMIPIConnection(camera, connection), 0);
  // Bus 3 and address 0x48 are where Register reads, so the register checks in the other tests
  // look at this same module.
  EXPECT_EQ(connection.i2cBus, 3);
  EXPECT_EQ(connection.i2cAddress, 0x48);
  std::string version;
  ASSERT_EQ(OxGetZEPSFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, "24.07.01.01");
  EXPECT_EQ(OxGetHeaderVersion(camera), 3);
}

TEST_F(ZepsCameraTest, PropertiesReachTheModulesRegistersThroughTheDriver) {
  // Real-valued properties travel in tenths.
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_CONTRAST, 25), 0);
  // 25 tenths is contrast 2.5, which the driver-level test also expects to see written as 0x7800.
  EXPECT_EQ(Register(0x3144), 0x7800);
  int value = 0;
  int autoFlag = 0;
  ASSERT_EQ(OxGetISPImageProcessing(camera, OX_ISP_CONTRAST, value, autoFlag), 0);
  EXPECT_EQ(value, 25);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_FLIP, 3), 0);
  EXPECT_EQ(Register(0x3162) & 0x3, 0x3);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_TRIGGER_MODE, 1), 0);
  EXPECT_EQ(Register(0x317A), 0x0381);
}

TEST_F(ZepsCameraTest, RegisterItemsGoOverI2c) {
  ASSERT_EQ(OxSetThroughPut(camera, 0x0400), 0);
  EXPECT_EQ(Register(0x3108), 0x0400);
  ASSERT_EQ(OxResetFrameCount(camera), 0);
  uint8_t bytes[2] = {0x12, 0x34};
  // The generic write targets the register SetThroughPut just set, so reading back 0x1234 shows
  // that it replaced 0x0400 and that its bytes went high byte first.
  ASSERT_EQ(OxGenericI2CWrite(camera, 0x48, 2, 0x3108, 2, bytes), 0);
  EXPECT_EQ(Register(0x3108), 0x1234);
}

}  // namespace
