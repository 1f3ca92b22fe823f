// What every camera with the maker's module controller offers alike,
// whichever way its registers are reached (QBS/QBM through the USB
// bridge's tunnel, ZEPS/ZEPM over the board's I2C bus): the sensor state
// and counters, the eHDR settings of the AP1302 behind the controller,
// the IMU, the register export and the controller's firmware. `Base` is
// the camera's transport class; the family adds its image properties.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "camera/isp/EHDRRegisters.h"
#include "camera/module/ModuleController.h"
#include "families/EHDRCamera.h"
#include "firmware/module/OxZEPSFirmwareUpgrade.h"
#include "log/OxLogger.h"
#include "profiles/OSPFirmwareGate.h"
#include "profiles/ProfileConfig.h"
#include "profiles/ZEPSOSPProfile.h"

template <typename Base>
class ModuleControllerCamera : public EHDRCamera<Base> {
 public:
  ModuleControllerCamera(const cameraInfo& info, uint8_t controllerAddress,
                         EHDRRegisters::WeightRefusal weightRefusal)
      : EHDRCamera<Base>(info, weightRefusal),
        controller(*this, controllerAddress),
        moduleFirmware(*this, controllerAddress),
        profileConfig(*this),
        ospProfile(*this, controllerAddress) {}

  int GetCurrentGain(uint8_t& gain) override { return controller.GetCurrentGain(gain); }
  int GetCurrentExposure(uint32_t& exposure) override {
    return controller.GetCurrentExposure(exposure);
  }
  int GetThroughPut(uint16_t& value) override { return controller.GetThroughPut(value); }
  int SetThroughPut(uint16_t value) override { return controller.SetThroughPut(value); }
  int GetSensorWorkMode(OX_SENSOR_MODE& mode) override {
    return controller.GetSensorWorkMode(mode);
  }
  int GetTimestamp(float& seconds) override { return controller.GetTimestamp(seconds); }
  int ResetTimestamp() override { return controller.ResetTimestamp(); }
  int GetFrameCount(uint8_t& count) override { return controller.GetFrameCount(count); }

  // --- the controller's firmware, product and calibration ------------------------
  int GetZEPSFirmwareVersion(std::string& version) override {
    return moduleFirmware.GetZEPSFirmwareVersion(version);
  }
  int GetMCUType(OX_MCU_TYPE& type) override { return moduleFirmware.GetMCUType(type); }
  int CheckProduct(std::string& product, std::string& color) override {
    return moduleFirmware.CheckProduct(product, color);
  }
  int GetIntrinsics(OxIntrinsics& intrinsics) override {
    return moduleFirmware.GetIntrinsics(intrinsics);
  }
  int WriteIntrinsics(OxIntrinsics intrinsics) override {
    return moduleFirmware.WriteIntrinsics(intrinsics);
  }
  int WriteIntrinsicsFromBinary(std::string path) override {
    return moduleFirmware.WriteIntrinsicsFromBinary(path);
  }
  int FlashProductInfo(std::string path) override { return moduleFirmware.FlashProductInfo(path); }
  int UpgradeSensorFW(std::string path, std::function<void(int)> progress) override {
    return moduleFirmware.UpgradeSensorFW(path, std::move(progress));
  }

  // --- IMU (product type M) and register export --------------------------------
  int EnableIMUMode(OX_IMU_MODE mode) override { return controller.EnableIMUMode(mode); }
  int RebootIMUMode(OX_IMU_MODE mode) override { return controller.RebootIMUMode(mode); }
  int GetIMUAccData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode) override {
    return controller.GetIMUAccData(values, mode);
  }
  int GetIMUGyrData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode) override {
    return controller.GetIMUGyrData(values, mode);
  }
  int GetISPUData(OxImuIspu& data) override { return controller.GetISPUData(data); }
  int GetIMUTemperature(float& celsius) override { return controller.GetIMUTemperature(celsius); }
  int GetIMUSensorTime(float& seconds) override { return controller.GetIMUSensorTime(seconds); }
  int ExportSensorConfig(std::string path) override {
    return controller.ExportSensorConfig(path, this->Info().deviceName);
  }

  // --- camera profile and on-sensor profile ------------------------------------------
  ProfileConfig* GetProfileConfig() override { return &profileConfig; }
  int GetOSPProfileConfig(std::string& json) override {
    return AllowsOSP(OX_CALL_SITE) ? ospProfile.GetOSPProfileConfig(json) : -1;
  }
  int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override {
    return AllowsOSP(OX_CALL_SITE) ? ospProfile.GetOSPProfileFlag(flag) : -1;
  }
  int SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) override {
    return AllowsOSP(OX_CALL_SITE) ? ospProfile.SetOSPProfileFlag(flag) : -1;
  }

 protected:
  // The controller's firmware keeps the on-sensor profile from 24.07.01.00 on.
  bool AllowsOSP(OxCallSite site) {
    return ox::profiles::FirmwareAllowsOSP(*this, ox::profiles::OSPFirmware::ModuleController,
                                           site);
  }

  ModuleController controller;
  OxZEPSFirmwareUpgrade moduleFirmware;
  ProfileConfig profileConfig;
  ZEPSOSPProfile ospProfile;
};
