// The extended-HDR settings of the AP1302, reached through the owning
// camera's AP1302I2CRead/AP1302I2CWrite: mode, the minimum and maximum
// number of exposures, the exposure ratios and the tone-mapping weight and
// limit. Each setter refuses a value that would cross its partner setting.
#pragma once

#include <cstdint>

#include "camera/isp/RangeCheck.h"

class OxOrvaneCamera;

class EHDRRegisters {
 public:
  // How the refusal of a tone-mapping weight above its limit is worded:
  // the USB modules' firmware generation logs it without a blank after the
  // "[function][line]" prefix, the MIPI modules' with one.
  enum class WeightRefusal { Tight, Spaced };
  // Which cameras offer the mode and the numbers of exposures: every camera
  // whose sensor has eHDR (as for the ratios and the tone mapping), or,
  // on QBI modules, only the products whose ISP firmware keeps them.
  enum class ModeGate { SensorSupport, EHDRProducts };

  explicit EHDRRegisters(OxOrvaneCamera& camera, WeightRefusal weightRefusal = WeightRefusal::Tight,
                         ModeGate modeGate = ModeGate::SensorSupport);

  int GeteHDRMode(int& value, int& autoFlag);
  int SeteHDRMode(int value);
  int GeteHDRMinimum(int& value, int& autoFlag);
  int SeteHDRMinimum(int value);
  int GeteHDRMaximum(int& value, int& autoFlag);
  int SeteHDRMaximum(int value);
  int GeteHDRRatioMin(int& value, int& autoFlag);
  int SeteHDRRatioMin(int value);
  int GeteHDRRatioMax(int& value, int& autoFlag);
  int SeteHDRRatioMax(int value);
  int GeteHDRAtmWeight(double& value, int& autoFlag);
  int SeteHDRAtmWeight(double value);
  int GeteHDRAtmMax(double& value, int& autoFlag);
  int SeteHDRAtmMax(double value);

  template <typename T>
  struct PairedSetting;

 private:
  // False (and logged as "<what> is not supported on this device.") when
  // the camera's sensor has no eHDR.
  bool Supported(OxCallSite site, const char* what) const;
  // The same for the mode and the numbers of exposures, by `modeGate`.
  bool ModeSupported(OxCallSite site, const char* what) const;
  template <typename T>
  int ReadSetting(uint16_t reg, T& value);
  template <typename T>
  int GetPaired(OxCallSite site, const PairedSetting<T>& setting, T& value, int& autoFlag);
  template <typename T>
  int SetPaired(OxCallSite site, const PairedSetting<T>& setting, T value);

  OxOrvaneCamera& camera;
  WeightRefusal weightRefusal;
  ModeGate modeGate;
};
