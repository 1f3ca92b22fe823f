// A maker's camera module behind its UVC bridge, as the board plugs it into
// the camera's capture nodes: the bridge's extension unit, and the I2C bus
// the bridge drives.
#pragma once

#include "virtual/ExtensionUnit.h"
#include "virtual/modules/I2cBus.h"
#include "virtual/modules/ModuleSettings.h"
#include "virtual/modules/UvcBridge.h"

namespace ox::virt {

class UvcModule : public ExtensionUnit, public BridgeModule {
 public:
  virtual UvcBridge& Bridge() = 0;
  virtual I2cBus& Bus() = 0;
};

// Arms the faults of the bridge and its bus that the board names.
void ArmBridgeFaults(const ModuleFaults& faults, UvcBridge& bridge, I2cBus& bus);

}  // namespace ox::virt
