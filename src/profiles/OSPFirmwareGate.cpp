/*
 * Checks whether a camera's firmware is new enough for the on-sensor profile. It reads either the
 * USB bridge version or the ZEPS version, compares it with the first accepted version for that
 * kind, and logs any refusal under the caller's site.
 */
#include "profiles/OSPFirmwareGate.h"

#include <string>

#include "camera/OxOrvaneCamera.h"
#include "common/CompareVersions.h"

namespace ox::profiles {

bool FirmwareAllowsOSP(OxOrvaneCamera& camera, OSPFirmware kind, OxCallSite site) {
  const bool bridge = kind == OSPFirmware::UsbBridge;
  const char* name = bridge ? "USB" : "ZEPS";
  const char* first = bridge ? "24.07.03.00" : "24.07.01.00";
  std::string version;
  const int read =
      bridge ? camera.GetUSBFirmwareVersion(version) : camera.GetZEPSFirmwareVersion(version);
  if (read != 0) {
    OX_ERROR_AT(site, "Get {} firmware version failed.", name);
    return false;
  }
  // A read that fails never reaches this comparison, because the nonzero return above already
  // refused it.
  if (CompareVersions(version, first) >= 0) return true;
  OX_ERROR_AT(site, "OSP profile only support {} firmware version higher than {}.", name, first);
  return false;
}

}  // namespace ox::profiles
