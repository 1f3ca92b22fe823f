// QBS USB cameras, and QBM cameras (QBS hardware with an IMU, told apart by
// the record's product type). The ISP properties are registers of the
// module controller at 0x48 in the 0x3100 block; the eHDR settings are
// AP1302 registers that the controller forwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera/OxOrvaneUVCCamera.h"
#include "families/ModuleControllerCamera.h"

class OxQBSCamera : public ModuleControllerCamera<OxOrvaneUVCCamera> {
 public:
  explicit OxQBSCamera(const cameraInfo& info);

  int GetMaxFPS(uint8_t& fps) override;
  int SetMaxFPS(uint8_t fps) override;
  int GetBSLMode(uint8_t& mode) override;
  int SetBSLMode(uint8_t mode) override;
  // 16-bit AP1302 registers, forwarded by the controller.
  int AP1302I2CRead(uint16_t reg, uint16_t& value) override;
  int AP1302I2CWrite(uint16_t reg, uint16_t value) override;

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
  int GetFlip(int& value, int& autoFlag) override;
  int SetFlip(int value) override;
  int GetJPEGQuality(int& value, int& autoFlag) override;
  int SetJPEGQuality(int value) override;
  int GetFlickMode(int& value, int& autoFlag) override;
  int SetFlickMode(int value) override;

  int ResetFrameCount() override;

  int GetTriggerMode(int& value, int& autoFlag) override;
  int SetTriggerMode(int value) override;

 private:
  static constexpr uint8_t kBSLModeSelector = 12;
};
