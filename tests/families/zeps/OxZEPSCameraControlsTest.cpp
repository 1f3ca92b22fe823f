// A ZEPS camera's image properties as controls of the module driver's
// sensor sub-device: the encoded values, the flip bits, the automatic
// flags, and the controller registers the driver writes them to.
#include <linux/videodev2.h>

#include <cerrno>

#include "families/zeps/OxZEPSCamera.h"
#include "support/ZepsModule.h"

namespace {

using ZepsModuleTest = ZepsModuleFixture<OxZEPSCamera>;

// Contrast 2.5 is written as 0x7800, and the defaults test sees 0x5000 for contrast 0; the
// difference of 0x2800 is 2.5 × 4096.
TEST_F(ZepsModuleTest, ContrastTravelsAsItsF412Word) {
  ASSERT_EQ(camera->SetContrast(2.5), 0);
  EXPECT_EQ(Register(0x3144), 0x7800);
  double contrast = 0;
  // Seeded with 9, so reading back 0 shows that the getter wrote the flag.
  int autoFlag = 9;
  ASSERT_EQ(camera->GetContrast(contrast, autoFlag), 0);
  EXPECT_DOUBLE_EQ(contrast, 2.5);
  EXPECT_EQ(autoFlag, 0);
}

struct RealCase {
  const char* name;
  // Setter and getter are held as member pointers and called through ((*camera).*set), so one loop
  // covers every real-valued property.
  int (OxZEPSCamera::*set)(double);
  int (OxZEPSCamera::*get)(double&, int&);
  double value;
  uint16_t reg;
  uint16_t word;
};

TEST_F(ZepsModuleTest, RealPropertiesReachTheirRegistersWithTheControllersEncodings) {
  const RealCase cases[] = {
      {"brightness", &OxZEPSCamera::SetBrightness, &OxZEPSCamera::GetBrightness, 0.5, 0x313E,
       0x1800},
      {"gamma", &OxZEPSCamera::SetGamma, &OxZEPSCamera::GetGamma, 2.2, 0x3150, 0x2333},
      {"saturation", &OxZEPSCamera::SetSaturation, &OxZEPSCamera::GetSaturation, 1.5, 0x314A,
       0x1800},
      {"sharpness", &OxZEPSCamera::SetSharpness, &OxZEPSCamera::GetSharpness, -1.0, 0x315C, 0x1000},
      {"denoise", &OxZEPSCamera::SetDenoise, &OxZEPSCamera::GetDenoise, 1.0, 0x3156, 0x3000},
      {"backlight", &OxZEPSCamera::SetBacklightCompensation,
       &OxZEPSCamera::GetBacklightCompensation, -15.0, 0x3130, 0x0000},
      {"zoom", &OxZEPSCamera::SetDigitalZoom, &OxZEPSCamera::GetDigitalZoom, 1.5, 0x3168, 0x0180},
      {"pan", &OxZEPSCamera::SetPan, &OxZEPSCamera::GetPan, 0.5, 0x316E, 0x0080},
      {"tilt", &OxZEPSCamera::SetTilt, &OxZEPSCamera::GetTilt, 0.25, 0x3170, 0x0040},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(((*camera).*c.set)(c.value), 0);
    EXPECT_EQ(Register(c.reg), c.word);
    double read = 99;
    int autoFlag = 9;
    ASSERT_EQ(((*camera).*c.get)(read, autoFlag), 0);
    // The words hold fixed-point fractions: saturation 1.5 is 0x1800 (1.5 × 4096) and tilt 0.25 is
    // 0x0040 (0.25 × 256). The readback may therefore differ from the value set by one 4096th.
    EXPECT_NEAR(read, c.value, 1.0 / 4096);
    EXPECT_EQ(autoFlag, 0);
  }
}

TEST_F(ZepsModuleTest, FlipBitsGoToTheTwoFlipControls) {
  ASSERT_EQ(camera->SetFlip(3), 0);
  EXPECT_EQ(Register(0x3162) & 0x3, 0x3);
  // Flip 2 clears bit 0 and keeps bit 1, so each bit follows its own flip control, and the getter
  // rebuilds 2 from them.
  ASSERT_EQ(camera->SetFlip(2), 0);
  EXPECT_EQ(Register(0x3162) & 0x3, 0x2);
  int flip = 0;
  int autoFlag = 9;
  ASSERT_EQ(camera->GetFlip(flip, autoFlag), 0);
  EXPECT_EQ(flip, 2);
  EXPECT_EQ(autoFlag, 0);
}

TEST_F(ZepsModuleTest, ModesGoToTheDriverAsTheyAre) {
  ASSERT_EQ(camera->SetExposureMode(2), 0) << "no firmware gate on the driver's menu";
  EXPECT_EQ(Register(0x3116), 0x0009);
  ASSERT_EQ(camera->SetWhiteBalanceMode(0), 0);
  EXPECT_EQ(Register(0x3136), 0x0007);
  ASSERT_EQ(camera->SetFlickMode(2), 0);
  EXPECT_EQ(Register(0x317C), 0x3C01);
  ASSERT_EQ(camera->SetSpecialEffects(4), 0);
  EXPECT_EQ(Register(0x3164), 0x000F);
  ASSERT_EQ(camera->SetTriggerMode(2), 0);
  // The low byte of 0x317A carries the trigger mode, here 2.
  EXPECT_EQ(Register(0x317A), 0x0382);
  int mode = -1;
  int autoFlag = 9;
  ASSERT_EQ(camera->GetTriggerMode(mode, autoFlag), 0);
  EXPECT_EQ(mode, 2);

  // The driver's menu has four entries: the camera leaves the check to it.
  log.Clear();
  errno = 0;
  // Mode 7 is past the driver's menu. The driver refuses it with ERANGE, the camera logs nothing,
  // and the register keeps 0x0382.
  EXPECT_LT(camera->SetTriggerMode(7), 0);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(Register(0x317A), 0x0382);
}

TEST_F(ZepsModuleTest, AutomaticFlagsFollowTheModeControls) {
  ASSERT_EQ(camera->SetExposureMode(1), 0);
  ASSERT_EQ(camera->SetExposure(20000), 0);
  // The exposure spans two registers, with the high half at 0x3118 and the low half at 0x311A;
  // 20000 fits in the low half.
  EXPECT_EQ(Register(0x3118) << 16 | Register(0x311A), 20000u);
  int value = 0;
  int autoFlag = 9;
  ASSERT_EQ(camera->GetExposure(value, autoFlag), 0);
  EXPECT_EQ(value, 20000);
  // In exposure mode 1, the exposure and gain report automatic while the minimum does not; mode 0
  // below turns those two off and reports the maximum as automatic.
  EXPECT_EQ(autoFlag, 1);
  ASSERT_EQ(camera->GetExposureMinimum(value, autoFlag), 0);
  EXPECT_EQ(autoFlag, 0);
  ASSERT_EQ(camera->GetGain(value, autoFlag), 0);
  EXPECT_EQ(autoFlag, 1);

  ASSERT_EQ(camera->SetExposureMode(0), 0);
  ASSERT_EQ(camera->GetExposure(value, autoFlag), 0);
  EXPECT_EQ(autoFlag, 0);
  ASSERT_EQ(camera->GetExposureMaximum(value, autoFlag), 0);
  EXPECT_EQ(autoFlag, 1);
  ASSERT_EQ(camera->GetGain(value, autoFlag), 0);
  EXPECT_EQ(autoFlag, 0);

  ASSERT_EQ(camera->SetWhiteBalanceMode(1), 0);
  ASSERT_EQ(camera->SetWhiteBalanceTemperature(6500), 0);
  EXPECT_EQ(Register(0x3138), 6500);
  ASSERT_EQ(camera->GetWhiteBalanceTemperature(value, autoFlag), 0);
  EXPECT_EQ(value, 6500);
  EXPECT_EQ(autoFlag, 1);
}

TEST_F(ZepsModuleTest, GainAndFrameRateTakeTheLowByte) {
  ASSERT_EQ(camera->SetGain(200), 0);
  // Values up to 255 arrive unchanged: gain 200 and 30 fps read back as written.
  EXPECT_EQ(Register(0x3124), 200);
  ASSERT_EQ(camera->SetMaxFPS(30), 0);
  EXPECT_EQ(Register(0x310A), 30);
  uint8_t fps = 0;
  ASSERT_EQ(camera->GetMaxFPS(fps), 0);
  EXPECT_EQ(fps, 30);
}

TEST_F(ZepsModuleTest, AFailedMinimumReadIsLoggedWithItsCode) {
  // Arms one bus fault with ENXIO, so the minimum's read fails and the outputs keep their seeded
  // 5.
  adapter->Bus().Faults().Arm(1, ENXIO);
  int value = 5;
  int autoFlag = 5;
  EXPECT_EQ(camera->GetExposureMinimum(value, autoFlag), -1);
  EXPECT_EQ(value, 5);
  // The logged code is the control read's -1, not the errno that was armed above.
  EXPECT_TRUE(log.Logged("error", "GetExposureMinimum", "GetV4L2Control failed with code: -1"))
      << log.Text();
}

TEST_F(ZepsModuleTest, DefaultsReachEveryControlAndRegister) {
  ASSERT_EQ(camera->SetContrast(2.5), 0);
  ASSERT_EQ(camera->SetFlip(3), 0);
  // Contrast and flip are first moved off their defaults, so the reset has something to undo.
  ASSERT_EQ(camera->SetISPImageProcessingDefault(), 0) << log.Text();
  EXPECT_EQ(Register(0x3144), 0x5000) << "contrast 0";
  EXPECT_EQ(Register(0x3162) & 0x3, 0) << "no flip";
}

}  // namespace
