/*
 * Supplies the default answers of the camera-family interface. Nearly every feature refuses with
 * -1 through NotProvided, which records the reason in lastRefusal, and a family subclass overrides
 * what its hardware offers. The three sensor-register calls instead forward to the sensorAccess
 * member, and GetProfileConfig returns a null pointer. The UVC properties of OxGenericCamera are
 * not overridden, so a stub here does not stop the same setting being reached through its
 * SetUVCImageProcessing.
 */
#include "camera/OxOrvaneCamera.h"

// All set-up, including the USB id and speed lookups, happens in OxGenericCamera's constructor;
// this class adds none.
OxOrvaneCamera::OxOrvaneCamera(const cameraInfo& info) : OxGenericCamera(info) {}

OxOrvaneCamera::~OxOrvaneCamera() = default;

// Each refusal overwrites lastRefusal, so it gives the reason of the latest refused call only.
int OxOrvaneCamera::NotProvided() {
  lastRefusal = Refusal::NotProvided;
  return -1;
}

// Returns the same -1 as NotProvided but records Refusal::CrossesPartner, so a caller reading
// lastRefusal can tell the two apart.
int OxOrvaneCamera::RefuseAsCrossingPartner() {
  lastRefusal = Refusal::CrossesPartner;
  return -1;
}

// A family overrides what its hardware offers; everything else answers -1
// here and touches no output.
int OxOrvaneCamera::GetUSBFirmwareVersion(std::string& /*version*/) {
  // The firmware version queries refuse in the same way, so only the return code says whether
  // `version` holds anything.
  return NotProvided();
}
int OxOrvaneCamera::GetZEPSFirmwareVersion(std::string& /*version*/) {
  return NotProvided();
}
int OxOrvaneCamera::RawI2CRead(uint8_t /*address*/, uint16_t /*length*/, uint8_t* /*buffer*/) {
  return NotProvided();
}
int OxOrvaneCamera::GenericI2CRead(uint8_t /*address*/, uint8_t /*regLength*/, uint32_t /*reg*/,
                                   uint16_t /*length*/, uint8_t* /*buffer*/) {
  return NotProvided();
}
int OxOrvaneCamera::GenericI2CWrite(uint8_t /*address*/, uint8_t /*regLength*/, uint32_t /*reg*/,
                                    uint16_t /*length*/, const uint8_t* /*buffer*/) {
  return NotProvided();
}
// GetHeaderVersion also refuses, so a caller choosing between the V2 and V3 boot-data readers gets
// no version to choose by.
int OxOrvaneCamera::GetHeaderVersion(uint8_t& /*version*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& /*header*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& /*header*/) {
  return NotProvided();
}
// `progress` is never called, so a caller waiting for a final percentage gets only the -1.
int OxOrvaneCamera::UpgradeSensorFW(std::string /*path*/, std::function<void(int)> /*progress*/) {
  return NotProvided();
}
// The intrinsics writes, product-info flashing and the intrinsics reader refuse before the path or
// struct is looked at.
int OxOrvaneCamera::WriteIntrinsicsFromBinary(std::string /*path*/) {
  return NotProvided();
}
int OxOrvaneCamera::FlashProductInfo(std::string /*path*/) {
  return NotProvided();
}
int OxOrvaneCamera::WriteIntrinsics(OxIntrinsics /*intrinsics*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetIntrinsics(OxIntrinsics& /*intrinsics*/) {
  return NotProvided();
}
int OxOrvaneCamera::CheckProduct(std::string& /*product*/, std::string& /*color*/) {
  return NotProvided();
}
// The BSL mode getter and setter both refuse, so the mode cannot be switched on a family that does
// not override both.
int OxOrvaneCamera::GetBSLMode(uint8_t& /*mode*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetBSLMode(uint8_t /*mode*/) {
  return NotProvided();
}
// The AP1302 register stubs refuse while the sensor-register calls below forward. On a family
// without overrides, sensor registers can still be reached.
int OxOrvaneCamera::AP1302I2CRead(uint16_t /*reg*/, uint16_t& /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::AP1302I2CWrite(uint16_t /*reg*/, uint16_t /*value*/) {
  return NotProvided();
}
// Forwarded to sensorAccess, so the result is whatever it reports. These three wrappers do not set
// lastRefusal themselves.
int OxOrvaneCamera::GetSensorUniqueID(std::string& id) {
  return sensorAccess.GetSensorUniqueID(id);
}
int OxOrvaneCamera::AP1302SensorRegisterRead(uint16_t sensor, uint16_t reg, uint16_t& value) {
  return sensorAccess.AP1302SensorRegisterRead(sensor, reg, value);
}
int OxOrvaneCamera::AP1302SensorRegisterWrite(uint16_t sensor, uint16_t reg, uint16_t value) {
  return sensorAccess.AP1302SensorRegisterWrite(sensor, reg, value);
}
// The OSP profile calls refuse. Together with the null GetProfileConfig below, a family without
// overrides exposes no profile data.
int OxOrvaneCamera::GetOSPProfileConfig(std::string& /*json*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& /*flag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG /*flag*/) {
  return NotProvided();
}
// Returns nullptr without touching lastRefusal, so after a null here lastRefusal still holds an
// earlier call's reason.
ProfileConfig* OxOrvaneCamera::GetProfileConfig() {
  return nullptr;
}
int OxOrvaneCamera::GetCurrentGain(uint8_t& /*gain*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetCurrentExposure(uint32_t& /*exposure*/) {
  return NotProvided();
}
// The frame-rate and throughput limits refuse both ways, so nothing set elsewhere can be read back
// here.
int OxOrvaneCamera::GetMaxFPS(uint8_t& /*fps*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetMaxFPS(uint8_t /*fps*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetThroughPut(uint16_t& /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetThroughPut(uint16_t /*value*/) {
  return NotProvided();
}
// The exposure stubs refuse, yet the inherited SetUVCImageProcessing with OX_UVC_EXPOSURE still
// writes the V4L2 exposure controls of a USB camera.
int OxOrvaneCamera::GetExposureMode(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetExposureMode(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetExposure(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetExposure(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetExposureMinimum(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetExposureMinimum(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetExposureMaximum(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetExposureMaximum(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetGain(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetGain(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetBacklightCompensation(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetBacklightCompensation(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetWhiteBalanceMode(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetWhiteBalanceMode(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetWhiteBalanceTemperature(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetWhiteBalanceTemperature(int /*value*/) {
  return NotProvided();
}
// Brightness, gamma, saturation, contrast, sharpness and the other picture settings here refuse in
// the same way, while their UVC-property path through OxGenericCamera remains.
int OxOrvaneCamera::GetBrightness(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetBrightness(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetGamma(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetGamma(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetSaturation(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetSaturation(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetContrast(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetContrast(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetSharpness(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetSharpness(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetDenoise(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetDenoise(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetDigitalZoom(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetDigitalZoom(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetPan(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetPan(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetTilt(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetTilt(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetSpecialEffects(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetSpecialEffects(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetFlip(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetFlip(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetJPEGQuality(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetJPEGQuality(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetFlickMode(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetFlickMode(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetTimestamp(float& /*seconds*/) {
  return NotProvided();
}
// These reset calls do nothing beyond recording the refusal.
int OxOrvaneCamera::ResetTimestamp() {
  return NotProvided();
}
int OxOrvaneCamera::GetFrameCount(uint8_t& /*count*/) {
  return NotProvided();
}
int OxOrvaneCamera::ResetFrameCount() {
  return NotProvided();
}
// The trigger and eHDR calls refuse alike. Every Get/Set pair records the same NotProvided reason,
// so lastRefusal cannot tell which feature was asked for.
int OxOrvaneCamera::GetTriggerMode(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SetTriggerMode(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GeteHDRMode(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SeteHDRMode(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GeteHDRMinimum(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SeteHDRMinimum(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GeteHDRMaximum(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SeteHDRMaximum(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GeteHDRRatioMin(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SeteHDRRatioMin(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GeteHDRRatioMax(int& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SeteHDRRatioMax(int /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GeteHDRAtmWeight(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
// The eHDR Atm weight and maximum are doubles, unlike the integer eHDR limits above, and all of
// them refuse the same way.
int OxOrvaneCamera::SeteHDRAtmWeight(double /*value*/) {
  return NotProvided();
}
int OxOrvaneCamera::GeteHDRAtmMax(double& /*value*/, int& /*autoFlag*/) {
  return NotProvided();
}
int OxOrvaneCamera::SeteHDRAtmMax(double /*value*/) {
  return NotProvided();
}
// No file is created at `path`.
int OxOrvaneCamera::ExportSensorConfig(std::string /*path*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetMCUType(OX_MCU_TYPE& /*type*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetSensorWorkMode(OX_SENSOR_MODE& /*mode*/) {
  return NotProvided();
}
// Enable and reboot both refuse before any IMU mode is applied.
int OxOrvaneCamera::EnableIMUMode(OX_IMU_MODE /*mode*/) {
  return NotProvided();
}
int OxOrvaneCamera::RebootIMUMode(OX_IMU_MODE /*mode*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetIMUAccData(std::vector<float>& /*values*/, OX_IMU_SELF_TEST_MODE /*mode*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetIMUGyrData(std::vector<float>& /*values*/, OX_IMU_SELF_TEST_MODE /*mode*/) {
  return NotProvided();
}
// The ISPU reader refuses like GetIMUAccData and GetIMUGyrData.
int OxOrvaneCamera::GetISPUData(OxImuIspu& /*data*/) {
  return NotProvided();
}
int OxOrvaneCamera::GetIMUTemperature(float& /*celsius*/) {
  return NotProvided();
}
// The sensor time also refuses, so this class gives no IMU reading at all.
int OxOrvaneCamera::GetIMUSensorTime(float& /*seconds*/) {
  return NotProvided();
}
