// The ISP's boot data and the on-sensor profile of a QBI camera. The
// boot-data upgrader (the EEPROM at 0x54) and the on-sensor profile object
// of the ISP's layout are not part of this build yet: until they are, the
// operations they carry refuse with a message saying so. Each forwarding
// point below is where they plug in.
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

// Until the QBI boot-data upgrader and on-sensor profile are built.
int NotInThisBuild(OxCallSite site, const char* what) {
  OX_ERROR_AT(site, "{} of QBI cameras is not supported by this SDK build yet.", what);
  return -1;
}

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
  (void)product;
  (void)color;
  return NotInThisBuild(OX_CALL_SITE, "The product check");
}

int OxQBICamera::UpgradeSensorFW(std::string path, std::function<void(int)> progress) {
  (void)path;
  (void)progress;
  return NotInThisBuild(OX_CALL_SITE, "The ISP boot-data upgrade");
}

int OxQBICamera::GetOSPProfileConfig(std::string& json) {
  (void)json;
  return AllowsOSP(*this, OX_CALL_SITE) ? NotInThisBuild(OX_CALL_SITE, "The on-sensor profile")
                                        : -1;
}

int OxQBICamera::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  (void)flag;
  return AllowsOSP(*this, OX_CALL_SITE) ? NotInThisBuild(OX_CALL_SITE, "The on-sensor profile")
                                        : -1;
}

int OxQBICamera::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  (void)flag;
  return AllowsOSP(*this, OX_CALL_SITE) ? NotInThisBuild(OX_CALL_SITE, "The on-sensor profile")
                                        : -1;
}
