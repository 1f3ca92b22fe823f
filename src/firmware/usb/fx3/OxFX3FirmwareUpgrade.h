// The FX3 upgrade front end: finds the FX3 boot devices through the access
// layer and runs the download for the target on each.
#pragma once

#include <orvanesdk/OxFirmware.h>

#include <string>

class OxFX3FirmwareUpgrade {
 public:
  virtual ~OxFX3FirmwareUpgrade() = default;
};

class OxFX3FirmwareUpgradeLinux : public OxFX3FirmwareUpgrade {
 public:
  // 0, or -1 (no file or target), -13, -19 (no boot device), -22 (bad
  // target), or the last download's code.
  virtual int StartFX3FWUpgrade(OX_FX3_FW_TARGET target, const std::string& path,
                                OxFirmwareProgress progress);
};
