/*
 * Arms a board's configured faults on a bridge and its I2C bus. A zero count leaves that fault
 * unarmed, and NAKed bus transfers fail with ENXIO.
 */
#include "virtual/modules/UvcModule.h"

#include <cerrno>

namespace ox::virt {

void ArmBridgeFaults(const ModuleFaults& faults, UvcBridge& bridge, I2cBus& bus) {
  if (faults.failingSetCur) bridge.SetCurFaults().Arm(faults.failingSetCur, faults.setCurError);
  if (faults.failingGetCur) bridge.GetCurFaults().Arm(faults.failingGetCur, faults.getCurError);
  if (faults.shortReplies) bridge.ShortenReplies(faults.shortReplies, faults.shortLength);
  if (faults.nakTransfers) bus.Faults().Arm(faults.nakTransfers, ENXIO);
}

}  // namespace ox::virt
