// Module information, calibration, on-sensor profile, IMU and USB bridge
// operations of the maker's cameras.
#include <orvanesdk/OxMaker.h>

#include <utility>

#include "api/MakerKinds.h"
#include "families/zeps/HeadlessUpgrade.h"
#include "log/OxLogger.h"

using ox::api::MakerKind;
using ox::api::MakerUsbKind;
using ox::api::WithCamera;
using ox::api::WithCameraOfKind;

// As in each MakerKind entry point, a camera that is not an OxOrvaneCamera is logged with its
// device name and answered -1 without reaching the camera. An empty handle is logged and answered
// -1 by WithCamera.
int OxGetZEPSFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetZEPSFirmwareVersion(version); });
}

// type is written only by the camera's GetMCUType. On an empty handle or a refused camera it keeps
// the caller's value, as do all out parameters here.
int OxGetMCUType(std::shared_ptr<OxCamera> camera, OX_MCU_TYPE& type) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetMCUType(type); });
}

int OxCheckProduct(std::shared_ptr<OxCamera> camera, std::string& product, std::string& color) {
  // Logged before the handle is checked, so the message appears even for an empty or unsupported
  // camera.
  OX_INFO("Start check produce name and color type");
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.CheckProduct(product, color); });
}

int OxGetIntrinsics(std::shared_ptr<OxCamera> camera, OxIntrinsics& intrinsics) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetIntrinsics(intrinsics); });
}

// intrinsics is taken by value, so the write cannot change the caller's struct.
int OxWriteIntrinsics(std::shared_ptr<OxCamera> camera, OxIntrinsics intrinsics) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.WriteIntrinsics(intrinsics); });
}

// The path is handed to the camera as given. Problems with that file come back as the camera
// method's result.
int OxWriteIntrinsicsFromBinary(std::shared_ptr<OxCamera> camera, std::string path) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.WriteIntrinsicsFromBinary(path); });
}

int OxFlashProductInfo(std::shared_ptr<OxCamera> camera, std::string path) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.FlashProductInfo(path); });
}

int OxUpgradeSensorFW(std::shared_ptr<OxCamera> camera, const std::string& path,
                      std::function<void(int)> progress) {
  // progress is moved into the camera's upgrade, so the callback is held there and no longer by
  // this function.
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    return c.UpgradeSensorFW(path, std::move(progress));
  });
}

// No camera handle is involved: the upgrade is addressed by I2C bus, subdevice path and slaveId.
// Only the exception guard applies, and a throw yields -1.
int OxUpgradeSensorFWByI2C(uint8_t i2cBus, const std::string& subdevPath,
                           const std::string& firmwarePath, std::function<void(int)> progress,
                           const std::string& bslHookCommand, int slaveId) {
  // The call site is taken here, in the entry point's own body rather than inside the lambda, and
  // passed on so the upgrade reports from this function.
  const OxCallSite site = OX_CALL_SITE;
  return ox::api::Guarded(__func__, -1, [&] {
    return ox::zeps::UpgradeSensorFWByI2C(site, i2cBus, subdevPath, firmwarePath,
                                          std::move(progress), bslHookCommand, slaveId);
  });
}

int OxExportSensorConfig(std::shared_ptr<OxCamera> camera, std::string path) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.ExportSensorConfig(path); });
}

int OxGetOSPProfileConfig(std::shared_ptr<OxCamera> camera, std::string& json) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetOSPProfileConfig(json); });
}

// Reading and setting the flag go through the same kind check, so both are refused on the same
// cameras.
int OxGetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG& flag) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetOSPProfileFlag(flag); });
}

int OxSetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG flag) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.SetOSPProfileFlag(flag); });
}

// Only an empty handle is checked here, logged under this name and answered -1.
int OxResetOSPProfileConfig(std::shared_ptr<OxCamera> camera) {
  // Each step goes through its own entry point, which reports a camera of
  // the wrong kind under its own name.
  return WithCamera(__func__, camera, [&](OxCamera&) {
    // The ISP defaults are restored first. A negative result is returned at once, so the reset
    // flag is set only after the defaults succeed.
    const int restored = OxSetISPImageProcessingDefault(camera);
    if (restored < 0) return restored;
    return OxSetOSPProfileFlag(camera, OX_OSP_PROFILE_FLAG_RESET);
  });
}

int OxEnableIMUMode(std::shared_ptr<OxCamera> camera, OX_IMU_MODE mode) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.EnableIMUMode(mode); });
}

int OxRebootIMUMode(std::shared_ptr<OxCamera> camera, OX_IMU_MODE mode) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.RebootIMUMode(mode); });
}

int OxGetIMUAccData(std::shared_ptr<OxCamera> camera, std::vector<float>& values,
                    OX_IMU_SELF_TEST_MODE mode) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetIMUAccData(values, mode); });
}

int OxGetIMUGyrData(std::shared_ptr<OxCamera> camera, std::vector<float>& values,
                    OX_IMU_SELF_TEST_MODE mode) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetIMUGyrData(values, mode); });
}

int OxGetIMUTemperature(std::shared_ptr<OxCamera> camera, float& celsius) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetIMUTemperature(celsius); });
}

int OxGetIMUSensorTime(std::shared_ptr<OxCamera> camera, float& seconds) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetIMUSensorTime(seconds); });
}

int OxGetISPUData(std::shared_ptr<OxCamera> camera, OxImuIspu& data) {
  return WithCameraOfKind<MakerKind>(__func__, camera,
                                     [&](OxOrvaneCamera& c) { return c.GetISPUData(data); });
}

// Only cameras of class OxOrvaneUVCCamera are served. Any other maker camera is logged as
// unsupported and answered -1.
int OxGetUSBFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version) {
  return WithCameraOfKind<MakerUsbKind>(
      __func__, camera, [&](OxOrvaneUVCCamera& c) { return c.GetUSBFirmwareVersion(version); });
}

int OxResetUVC(std::shared_ptr<OxCamera> camera) {
  return WithCameraOfKind<MakerUsbKind>(__func__, camera,
                                        [&](OxOrvaneUVCCamera& c) { return c.ResetUVC(); });
}

// Forwards to the UVC camera's EnterBootloaderMode and returns its result unchanged.
int OxGotoUSBProgramMode(std::shared_ptr<OxCamera> camera) {
  return WithCameraOfKind<MakerUsbKind>(
      __func__, camera, [&](OxOrvaneUVCCamera& c) { return c.EnterBootloaderMode(); });
}

int OxGotoFX3ProgramMode(std::shared_ptr<OxCamera> camera) {
  // After the warning it calls the newer entry point, so a refused camera is reported under
  // OxGotoUSBProgramMode's name.
  OX_WARN("OxGotoFX3ProgramMode is deprecated, use OxGotoUSBProgramMode instead");
  return OxGotoUSBProgramMode(camera);
}
