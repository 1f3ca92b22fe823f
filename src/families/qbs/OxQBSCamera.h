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
#include "families/RegisterPropertyCamera.h"

class OxQBSCamera : public ModuleControllerCamera<RegisterPropertyCamera<OxOrvaneUVCCamera>> {
 public:
  explicit OxQBSCamera(const cameraInfo& info);

  int GetMaxFPS(uint8_t& fps) override;
  int SetMaxFPS(uint8_t fps) override;
  int GetBSLMode(uint8_t& mode) override;
  int SetBSLMode(uint8_t mode) override;
  // 16-bit AP1302 registers, forwarded by the controller.
  int AP1302I2CRead(uint16_t reg, uint16_t& value) override;
  int AP1302I2CWrite(uint16_t reg, uint16_t value) override;

  int SetExposureMode(int value) override;

  int ResetFrameCount() override;

  int GetTriggerMode(int& value, int& autoFlag) override;
  int SetTriggerMode(int value) override;

 protected:
  ox::isp::ValueTransport& PropertyRegisters() override { return controller; }

 private:
  static constexpr uint8_t kBSLModeSelector = 12;
};
