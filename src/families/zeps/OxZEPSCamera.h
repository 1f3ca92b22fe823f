// ZEPS MIPI camera modules, and ZEPM modules (ZEPS hardware with an IMU,
// told apart by the record's product type). The module carries the QBS
// controller, reached over the board's I2C bus at the record's address;
// its kernel driver offers most image properties as V4L2 controls of the
// sensor sub-device, with the controller's register encodings as values.
#pragma once

#include <cstdint>
#include <string>

#include "camera/OxOrvaneMIPICamera.h"
#include "families/ModuleControllerCamera.h"
#include "families/zeps/ZEPSSensorControls.h"

class OxZEPSCamera : public ModuleControllerCamera<OxOrvaneMIPICamera> {
 public:
  explicit OxZEPSCamera(const cameraInfo& info);

  // The driver's controls of the controller's bootstrap-loader mode and
  // frame-rate limit (their low byte).
  int GetBSLMode(uint8_t& mode) override;
  int SetBSLMode(uint8_t mode) override;
  int GetMaxFPS(uint8_t& fps) override;
  int SetMaxFPS(uint8_t fps) override;
  // 16-bit AP1302 registers, forwarded by the controller.
  int AP1302I2CRead(uint16_t reg, uint16_t& value) override;
  int AP1302I2CWrite(uint16_t reg, uint16_t value) override;
  // The frame counter's reset bit sits in the counter's own register.
  int ResetFrameCount() override;

  // Modes, trigger and effects go to the driver as they are; the driver
  // checks them.
  int GetExposureMode(int& value, int& autoFlag) override;
  int SetExposureMode(int value) override;
  int GetExposure(int& value, int& autoFlag) override;
  int SetExposure(int value) override;
  int GetExposureMinimum(int& value, int& autoFlag) override;
  int SetExposureMinimum(int value) override;
  int GetExposureMaximum(int& value, int& autoFlag) override;
  int SetExposureMaximum(int value) override;
  int GetGain(int& value, int& autoFlag) override;
  int SetGain(int value) override;
  int GetBacklightCompensation(double& value, int& autoFlag) override;
  int SetBacklightCompensation(double value) override;
  int GetWhiteBalanceMode(int& value, int& autoFlag) override;
  int SetWhiteBalanceMode(int value) override;
  int GetWhiteBalanceTemperature(int& value, int& autoFlag) override;
  int SetWhiteBalanceTemperature(int value) override;
  int GetBrightness(double& value, int& autoFlag) override;
  int SetBrightness(double value) override;
  int GetGamma(double& value, int& autoFlag) override;
  int SetGamma(double value) override;
  int GetSaturation(double& value, int& autoFlag) override;
  int SetSaturation(double value) override;
  int GetContrast(double& value, int& autoFlag) override;
  int SetContrast(double value) override;
  int GetSharpness(double& value, int& autoFlag) override;
  int SetSharpness(double value) override;
  int GetDenoise(double& value, int& autoFlag) override;
  int SetDenoise(double value) override;
  int GetDigitalZoom(double& value, int& autoFlag) override;
  int SetDigitalZoom(double value) override;
  int GetPan(double& value, int& autoFlag) override;
  int SetPan(double value) override;
  int GetTilt(double& value, int& autoFlag) override;
  int SetTilt(double value) override;
  int GetSpecialEffects(int& value, int& autoFlag) override;
  int SetSpecialEffects(int value) override;
  // Bit 0 is the horizontal flip, bit 1 the vertical one: 0 to 3.
  int GetFlip(int& value, int& autoFlag) override;
  int SetFlip(int value) override;
  int GetFlickMode(int& value, int& autoFlag) override;
  int SetFlickMode(int value) override;
  int GetTriggerMode(int& value, int& autoFlag) override;
  int SetTriggerMode(int value) override;

 private:
  // Reads a control's value and keeps its low byte.
  int GetByte(uint32_t id, uint8_t& byte);

  ZEPSSensorControls controls;
};
