// QBI USB cameras: the bridge exposes the AP1302 ISP's own 16-bit register
// map, one register per request on extension-unit selector 5, and the ISP
// properties are those registers with the AP1302's encodings. The boot
// data of the ISP sits in an EEPROM at 0x54 on the bridge's I2C bus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "camera/OxOrvaneUVCCamera.h"
#include "families/EHDRCamera.h"
#include "families/RegisterPropertyCamera.h"
#include "families/qbi/QBIRegisters.h"
#include "firmware/isp/OxZEPIFirmwareUpgrade.h"
#include "profiles/ProfileConfig.h"
#include "profiles/ZEPIOSPProfile.h"

class OxQBICamera : public EHDRCamera<RegisterPropertyCamera<OxOrvaneUVCCamera>> {
 public:
  explicit OxQBICamera(const cameraInfo& info);

  // --- the AP1302's registers, natively ------------------------------------------
  int AP1302I2CRead(uint16_t reg, uint16_t& value) override;
  int AP1302I2CWrite(uint16_t reg, uint16_t value) override;

  // The sensor's size and format, read through the tunnel at the ISP.
  uint16_t GetWidthRegisterAddr() const override { return 0x2000; }
  uint16_t GetHeightRegisterAddr() const override { return 0x2002; }
  uint16_t GetFormatRegisterAddr() const override { return 0x2012; }

  // Modes 0 and 1 as the map says; the automatic-gain mode 2 needs a
  // bridge that knows it and starts from one frame period of exposure.
  int SetExposureMode(int value) override;

  // --- sensor state and stream counters --------------------------------------------
  int GetCurrentGain(uint8_t& gain) override;
  int GetCurrentExposure(uint32_t& exposure) override;
  int GetMaxFPS(uint8_t& fps) override;
  int SetMaxFPS(uint8_t fps) override;
  int GetThroughPut(uint16_t& value) override;
  int SetThroughPut(uint16_t value) override;
  int GetSensorWorkMode(OX_SENSOR_MODE& mode) override;
  int GetTimestamp(float& seconds) override;
  int ResetTimestamp() override;
  int GetFrameCount(uint8_t& count) override;
  int ResetFrameCount() override;

  // The registers the ISP's configuration maps name, dumped into the
  // sensor-configuration image (OxQBICameraExport.cpp).
  int ExportSensorConfig(std::string path) override;

  // --- boot data and on-sensor profile (OxQBICameraBootData.cpp) -----------------------
  // Pulses the ISP's reset when an ISP answers, then identifies the
  // product through the boot-data upgrader.
  int CheckProduct(std::string& product, std::string& color) override;
  int UpgradeSensorFW(std::string path, std::function<void(int)> progress) override;
  // Gated on the bridge's firmware, then the on-sensor profile object.
  int GetOSPProfileConfig(std::string& json) override;
  int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;
  int SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) override;

  ProfileConfig* GetProfileConfig() override { return &profileConfig; }

 protected:
  ox::isp::ValueTransport& PropertyRegisters() override { return registers; }

 private:
  // Writes the frame period of `fps` (0 for 0) as the exposure time.
  int WriteFramePeriodExposure(uint8_t fps);

  QBIRegisters registers;
  ProfileConfig profileConfig;
  OxZEPIFirmwareUpgrade firmwareUpgrade;
  ZEPIOSPProfile ospProfile;
};
