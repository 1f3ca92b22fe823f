// The firmware each camera family needs before it reads or sets its
// on-sensor profile: the module controller's (QBS, QBM, ZEPS, ZEPM) or the
// USB bridge's (QBI).
#pragma once

#include "log/OxLogger.h"

class OxOrvaneCamera;

namespace ox::profiles {

enum class OSPFirmware { ModuleController, UsbBridge };

// True when the camera's firmware of `kind` is the first that keeps the
// profile or later; an older or unreadable version is refused under `site`.
bool FirmwareAllowsOSP(OxOrvaneCamera& camera, OSPFirmware kind, OxCallSite site);

}  // namespace ox::profiles
