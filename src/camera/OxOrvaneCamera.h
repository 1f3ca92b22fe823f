// Base of every camera made by the maker (QBI, QBS/QBM, ZEPS/ZEPM): one wide
// interface of ISP properties, register access, firmware, calibration, IMU
// and on-sensor profile operations, whose base bodies answer -1, and the
// table-driven property layer that turns a public property value into a
// call of the family's typed accessor.
#pragma once

#include <orvanesdk/OxHeaders.h>
#include <orvanesdk/OxMakerTypes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/OxGenericCamera.h"
#include "camera/isp/OxISPTables.h"
#include "camera/module/OxAP1302Sensor.h"

namespace YAML {
class Node;
}
class ProfileConfig;

class OxOrvaneCamera : public OxGenericCamera {
 public:
  explicit OxOrvaneCamera(const cameraInfo& info);
  ~OxOrvaneCamera() override;

  // --- firmware and register access --------------------------------------
  virtual int GetUSBFirmwareVersion(std::string& version);
  virtual int GetZEPSFirmwareVersion(std::string& version);
  virtual int RawI2CRead(uint8_t address, uint16_t length, uint8_t* buffer);
  virtual int GenericI2CRead(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                             uint8_t* buffer);
  virtual int GenericI2CWrite(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                              const uint8_t* buffer);
  virtual int GetHeaderVersion(uint8_t& version);
  virtual int GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header);
  virtual int GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header);

  // --- upgrade and calibration ---------------------------------------------
  virtual int UpgradeSensorFW(std::string path, std::function<void(int)> progress);
  virtual int WriteIntrinsicsFromBinary(std::string path);
  virtual int FlashProductInfo(std::string path);
  virtual int WriteIntrinsics(OxIntrinsics intrinsics);
  virtual int GetIntrinsics(OxIntrinsics& intrinsics);
  virtual int CheckProduct(std::string& product, std::string& color);
  virtual int GetBSLMode(uint8_t& mode);
  virtual int SetBSLMode(uint8_t mode);

  // --- ISP and sensor registers ----------------------------------------------
  virtual int AP1302I2CRead(uint16_t reg, uint16_t& value);
  virtual int AP1302I2CWrite(uint16_t reg, uint16_t value);
  // The sensor behind the AP1302, through `sensorAccess`: no family
  // overrides these.
  virtual int GetSensorUniqueID(std::string& id);
  virtual int AP1302SensorRegisterRead(uint16_t sensor, uint16_t reg, uint16_t& value);
  virtual int AP1302SensorRegisterWrite(uint16_t sensor, uint16_t reg, uint16_t value);

  // --- on-sensor profile ---------------------------------------------------------
  virtual int GetOSPProfileConfig(std::string& json);
  virtual int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag);
  virtual int SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag);
  // The camera profile the family keeps for the camera; null in the base.
  virtual ProfileConfig* GetProfileConfig();

  virtual int GetCurrentGain(uint8_t& gain);

  // --- where the sensor's current size and format are read -------------------------
  virtual uint8_t GetSensorFormatDeviceAddr() = 0;
  virtual uint16_t GetWidthRegisterAddr() const = 0;
  virtual uint16_t GetHeightRegisterAddr() const = 0;
  virtual uint16_t GetFormatRegisterAddr() const = 0;

  virtual int GetCurrentExposure(uint32_t& exposure);
  virtual int GetMaxFPS(uint8_t& fps);
  virtual int SetMaxFPS(uint8_t fps);
  virtual int GetThroughPut(uint16_t& value);
  virtual int SetThroughPut(uint16_t value);

  // --- typed ISP accessors: `autoFlag` is 1 while the ISP controls the value ---------
  virtual int GetExposureMode(int& value, int& autoFlag);
  virtual int SetExposureMode(int value);
  virtual int GetExposure(int& value, int& autoFlag);
  virtual int SetExposure(int value);
  virtual int GetExposureMinimum(int& value, int& autoFlag);
  virtual int SetExposureMinimum(int value);
  virtual int GetExposureMaximum(int& value, int& autoFlag);
  virtual int SetExposureMaximum(int value);
  virtual int GetGain(int& value, int& autoFlag);
  virtual int SetGain(int value);
  virtual int GetBacklightCompensation(double& value, int& autoFlag);
  virtual int SetBacklightCompensation(double value);
  virtual int GetWhiteBalanceMode(int& value, int& autoFlag);
  virtual int SetWhiteBalanceMode(int value);
  virtual int GetWhiteBalanceTemperature(int& value, int& autoFlag);
  virtual int SetWhiteBalanceTemperature(int value);
  virtual int GetBrightness(double& value, int& autoFlag);
  virtual int SetBrightness(double value);
  virtual int GetGamma(double& value, int& autoFlag);
  virtual int SetGamma(double value);
  virtual int GetSaturation(double& value, int& autoFlag);
  virtual int SetSaturation(double value);
  virtual int GetContrast(double& value, int& autoFlag);
  virtual int SetContrast(double value);
  virtual int GetSharpness(double& value, int& autoFlag);
  virtual int SetSharpness(double value);
  virtual int GetDenoise(double& value, int& autoFlag);
  virtual int SetDenoise(double value);
  virtual int GetDigitalZoom(double& value, int& autoFlag);
  virtual int SetDigitalZoom(double value);
  virtual int GetPan(double& value, int& autoFlag);
  virtual int SetPan(double value);
  virtual int GetTilt(double& value, int& autoFlag);
  virtual int SetTilt(double value);
  virtual int GetSpecialEffects(int& value, int& autoFlag);
  virtual int SetSpecialEffects(int value);
  virtual int GetFlip(int& value, int& autoFlag);
  virtual int SetFlip(int value);
  virtual int GetJPEGQuality(int& value, int& autoFlag);
  virtual int SetJPEGQuality(int value);
  virtual int GetFlickMode(int& value, int& autoFlag);
  virtual int SetFlickMode(int value);

  virtual int GetTimestamp(float& seconds);
  virtual int ResetTimestamp();
  virtual int GetFrameCount(uint8_t& count);
  virtual int ResetFrameCount();

  virtual int GetTriggerMode(int& value, int& autoFlag);
  virtual int SetTriggerMode(int value);
  virtual int GeteHDRMode(int& value, int& autoFlag);
  virtual int SeteHDRMode(int value);
  virtual int GeteHDRMinimum(int& value, int& autoFlag);
  virtual int SeteHDRMinimum(int value);
  virtual int GeteHDRMaximum(int& value, int& autoFlag);
  virtual int SeteHDRMaximum(int value);
  virtual int GeteHDRRatioMin(int& value, int& autoFlag);
  virtual int SeteHDRRatioMin(int value);
  virtual int GeteHDRRatioMax(int& value, int& autoFlag);
  virtual int SeteHDRRatioMax(int value);
  virtual int GeteHDRAtmWeight(double& value, int& autoFlag);
  virtual int SeteHDRAtmWeight(double value);
  virtual int GeteHDRAtmMax(double& value, int& autoFlag);
  virtual int SeteHDRAtmMax(double value);

  virtual int ExportSensorConfig(std::string path);
  virtual int GetMCUType(OX_MCU_TYPE& type);
  virtual int GetSensorWorkMode(OX_SENSOR_MODE& mode);

  // --- IMU (QBM, ZEPM) ---------------------------------------------------------------
  virtual int EnableIMUMode(OX_IMU_MODE mode);
  virtual int RebootIMUMode(OX_IMU_MODE mode);
  virtual int GetIMUAccData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode);
  virtual int GetIMUGyrData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode);
  virtual int GetISPUData(OxImuIspu& data);
  virtual int GetIMUTemperature(float& celsius);
  virtual int GetIMUSensorTime(float& seconds);

  // --- the property layer: public integer values, ranges of ISPRangesMap ----------------
  int SetISPImageProcessing(OX_ISP_IMAGE_PROPERTIES prop, int value);
  int GetISPImageProcessing(OX_ISP_IMAGE_PROPERTIES prop, int& value, int& autoFlag);
  int GetISPImageProcessingRange(OX_ISP_IMAGE_PROPERTIES prop, int& min, int& max, int& step,
                                 int& def);
  // Writes every property's default, in an order that satisfies the
  // families' cross-checks. A default refused only because it would cross
  // its partner setting is written again once the partner has its own;
  // -1 when any default could not be written (each is logged by PropID).
  int SetISPImageProcessingDefault();

  // Called by a setter that refuses a value only because it would cross
  // its partner setting (the eHDR pairs); returns -1, the setter's result.
  int RefuseAsCrossingPartner();

  bool IsEHDRSupported() const;
  // Size and pixel format ("UYVY", "MJPG" or "Unknown") the sensor delivers.
  int GetCurrentSensorFormat(int& width, int& height, std::string& format);
  // Exposure limits (microseconds) for the camera named `name` at its
  // current size and format, from OxExposure.yaml; -1 when none apply.
  int GetISPExposureRange(std::string name, int& maxTime, int& minTime);
  // Keys of a YAML mapping in document order; empty for any other node.
  std::vector<std::string> GetYamlRootName(const YAML::Node& node);

 protected:
  // Every base body: the family does not provide the operation.
  int NotProvided();

  OxAP1302Sensor sensorAccess{this};  // the sensor, through this camera's AP1302 access
  uint8_t ispAddress = 0;             // 7-bit address of the register target of the properties
  uint8_t bootdataAddress = 0;        // 7-bit address of the store of the boot-data header
  int32_t defaultFlip = 0;            // flip read at open; default of OX_ISP_FLIP

 private:
  int SetISPImageProcessingPrivate(OX_ISP_IMAGE_PROPERTIES prop, ISPPropertyRange range, int value);
  int GetISPImageProcessingPrivate(OX_ISP_IMAGE_PROPERTIES prop, ISPPropertyRange range, int& value,
                                   int& autoFlag);
  // Writes the default of `prop` (its range's, the flip read at open for
  // OX_ISP_FLIP), noting in `lastRefusal` why a refusal came.
  int WriteDefault(OX_ISP_IMAGE_PROPERTIES prop);

  // Why the last accessor the property layer called refused, where the
  // layer acts on the reason: the family lacks the accessor (the base body
  // answered), or the value would cross its partner setting.
  enum class Refusal { None, NotProvided, CrossesPartner };
  Refusal lastRefusal = Refusal::None;
};
