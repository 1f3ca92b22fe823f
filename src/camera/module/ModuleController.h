// The microcontroller of QBS/QBM and ZEPS/ZEPM modules, reached through the
// owning camera's GenericI2CRead/GenericI2CWrite: 16-bit big-endian
// registers behind two-byte addresses. It keeps the sensor state (0x3100
// block), the IMU (0x5000 block) and a copy of the boot-data header
// (0x4000 block); the operations both families share live here once.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "camera/isp/WordRegisters.h"
#include "log/OxLogger.h"

class OxOrvaneCamera;

class ModuleController : public ox::isp::WordRegisters {
 public:
  ModuleController(OxOrvaneCamera& camera, uint8_t address);

  // The controller's property map.
  const ox::isp::PropertyMap& Properties() const override;

  int ReadWord(uint16_t reg, uint16_t& value) override;
  int WriteWord(uint16_t reg, uint16_t value) override;
  int ReadBytes(uint16_t reg, uint16_t count, uint8_t* out);

  int GetCurrentGain(uint8_t& gain);
  int GetCurrentExposure(uint32_t& exposure);
  int GetThroughPut(uint16_t& value);
  int SetThroughPut(uint16_t value);
  int GetSensorWorkMode(OX_SENSOR_MODE& mode);
  int GetTimestamp(float& seconds);
  int GetFrameCount(uint8_t& count);
  // Both need a streaming sensor; the frame counter's reset bit lives in
  // `frameCountResetRegister`.
  int ResetTimestamp();
  int ResetFrameCount(uint16_t frameCountResetRegister);

  // The IMU, present on modules whose camera record is of product type M.
  int EnableIMUMode(OX_IMU_MODE mode);
  int RebootIMUMode(OX_IMU_MODE mode);
  int GetIMUAccData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode);
  int GetIMUGyrData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode);
  int GetIMUTemperature(float& celsius);
  int GetIMUSensorTime(float& seconds);
  int GetISPUData(OxImuIspu& data);

  // Dumps the register blocks into the sensor-configuration image at
  // `path`, headed by `deviceName` and the library version.
  int ExportSensorConfig(const std::string& path, const std::string& deviceName);

  static constexpr uint16_t kTimestampControl = 0x3184;  // reset bits of timestamp and frame count
  // The AP1302 behind the controller: a four-byte register address in the
  // AP1302's 0xF000xxxx window, 16-bit data.
  static constexpr uint8_t kAP1302AddressLength = 4;
  static constexpr uint32_t kAP1302Window = 0xF0000000;

 private:
  struct SelfTestField;

  // False (and logged as "<what> is not supported on this device.") on a
  // module without IMU.
  bool RequireImu(OxCallSite site, const char* what) const;
  // The X, Y and Z samples at `dataRegister`, read with the self-test
  // excitation `mode` selected in `field` of the self-test register.
  int ReadImuSamples(OxCallSite site, const SelfTestField& field, OX_IMU_SELF_TEST_MODE mode,
                     uint16_t dataRegister, std::array<int32_t, 3>& samples);
  // The 32-bit IMU word at `reg`.
  int ReadImuWord(uint16_t reg, uint32_t& word);

  OxOrvaneCamera& camera;
  uint8_t address;
};
