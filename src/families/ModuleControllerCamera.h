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
#include "camera/isp/PropertyRegisters.h"
#include "camera/module/ModuleController.h"
#include "firmware/module/OxZEPSFirmwareUpgrade.h"
#include "log/OxLogger.h"
#include "profiles/OSPFirmwareGate.h"
#include "profiles/ProfileConfig.h"
#include "profiles/ZEPSOSPProfile.h"

template <typename Base>
class ModuleControllerCamera : public Base {
 public:
  ModuleControllerCamera(const cameraInfo& info, uint8_t controllerAddress,
                         EHDRRegisters::WeightRefusal weightRefusal)
      : Base(info),
        controller(*this, controllerAddress),
        eHDR(*this, weightRefusal),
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

  // --- eHDR (AP1302) ----------------------------------------------------------
  int GeteHDRMode(int& value, int& autoFlag) override { return eHDR.GeteHDRMode(value, autoFlag); }
  int SeteHDRMode(int value) override { return eHDR.SeteHDRMode(value); }
  int GeteHDRMinimum(int& value, int& autoFlag) override {
    return eHDR.GeteHDRMinimum(value, autoFlag);
  }
  int SeteHDRMinimum(int value) override { return eHDR.SeteHDRMinimum(value); }
  int GeteHDRMaximum(int& value, int& autoFlag) override {
    return eHDR.GeteHDRMaximum(value, autoFlag);
  }
  int SeteHDRMaximum(int value) override { return eHDR.SeteHDRMaximum(value); }
  int GeteHDRRatioMin(int& value, int& autoFlag) override {
    return eHDR.GeteHDRRatioMin(value, autoFlag);
  }
  int SeteHDRRatioMin(int value) override { return eHDR.SeteHDRRatioMin(value); }
  int GeteHDRRatioMax(int& value, int& autoFlag) override {
    return eHDR.GeteHDRRatioMax(value, autoFlag);
  }
  int SeteHDRRatioMax(int value) override { return eHDR.SeteHDRRatioMax(value); }
  int GeteHDRAtmWeight(double& value, int& autoFlag) override {
    return eHDR.GeteHDRAtmWeight(value, autoFlag);
  }
  int SeteHDRAtmWeight(double value) override { return eHDR.SeteHDRAtmWeight(value); }
  int GeteHDRAtmMax(double& value, int& autoFlag) override {
    return eHDR.GeteHDRAtmMax(value, autoFlag);
  }
  int SeteHDRAtmMax(double value) override { return eHDR.SeteHDRAtmMax(value); }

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
  // Sets the exposure time through `transport`, checked against the range
  // the property layer reports for it; a refusal is logged under `site`.
  int SetExposureTime(ox::isp::ValueTransport& transport, OxCallSite site, int value) {
    int min = 0;
    int max = 0;
    int step = 0;
    int def = 0;
    if (this->GetISPImageProcessingRange(OX_ISP_EXPOSURE_TIME, min, max, step, def) != 0) {
      OX_LOG_AT_TIGHT(site, ::spdlog::level::err, "Failed to get exposure time range.");
      return -1;
    }
    return ox::isp::SetProperty(
        transport, site, OX_ISP_EXPOSURE_TIME, value,
        ox::isp::Bounds{static_cast<double>(min), static_cast<double>(max)});
  }

  // The controller's firmware keeps the on-sensor profile from 24.07.01.00 on.
  bool AllowsOSP(OxCallSite site) {
    return ox::profiles::FirmwareAllowsOSP(*this, ox::profiles::OSPFirmware::ModuleController,
                                           site);
  }

  ModuleController controller;
  EHDRRegisters eHDR;
  OxZEPSFirmwareUpgrade moduleFirmware;
  ProfileConfig profileConfig;
  ZEPSOSPProfile ospProfile;
};
