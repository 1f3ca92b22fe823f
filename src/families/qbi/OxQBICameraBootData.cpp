// The ISP's boot data and the on-sensor profile of a QBI camera, carried by
// the boot-data upgrader (the EEPROM at 0x54) and the on-sensor profile
// object of the ISP's layout.
#include <chrono>
#include <utility>

#include "families/qbi/OxQBICamera.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "profiles/OSPFirmwareGate.h"

namespace {

constexpr uint16_t kChipIdentification = 0x6002;

// The ISP's reset line is held and released for this long each.
constexpr auto kResetPulse = std::chrono::milliseconds(50);

bool AllowsOSP(OxOrvaneCamera& camera, OxCallSite site) {
  return ox::profiles::FirmwareAllowsOSP(camera, ox::profiles::OSPFirmware::UsbBridge, site);
}

}  // namespace

// An ISP that answers is brought back to its power-up state first, so that
// the product check starts from the boot data.
int OxQBICamera::CheckProduct(std::string& product, std::string& color) {
  uint16_t chip = 0;
  if (AP1302I2CRead(kChipIdentification, chip) != 0) return -1;
  if (chip != 0x0000 && chip != 0xFFFF) {
    ResetISP(false);
    ox::platform::Current().SleepFor(kResetPulse);
    ResetISP(true);
    ox::platform::Current().SleepFor(kResetPulse);
  }
  return firmwareUpgrade.CheckProduct(product, color);
}

int OxQBICamera::UpgradeSensorFW(std::string path, std::function<void(int)> progress) {
  return firmwareUpgrade.UpgradeSensorFW(std::move(path), std::move(progress));
}

int OxQBICamera::GetOSPProfileConfig(std::string& json) {
  return AllowsOSP(*this, OX_CALL_SITE) ? ospProfile.GetOSPProfileConfig(json) : -1;
}

int OxQBICamera::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  return AllowsOSP(*this, OX_CALL_SITE) ? ospProfile.GetOSPProfileFlag(flag) : -1;
}

int OxQBICamera::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  return AllowsOSP(*this, OX_CALL_SITE) ? ospProfile.SetOSPProfileFlag(flag) : -1;
}
