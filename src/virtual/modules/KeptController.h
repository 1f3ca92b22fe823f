// A module controller whose state lives in a device-state store: each
// request on it runs under the store's lock, on the registers (and flash)
// as the last process left them, and what it changed is saved for the
// next one. Every owner of a controller (a USB module behind its bridge, a
// MIPI module on an I2C adapter) reaches it this way.
//
// Without a store the controller keeps its state in this process only.
// With one, its flash lives beside the state file ("<state>.flash" for
// "<state>.state"); a request whose effect cannot be kept fails with EIO,
// as the transfer to a module that lost its power.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "virtual/DeviceStateStore.h"
#include "virtual/modules/FlashFile.h"
#include "virtual/modules/KeptState.h"
#include "virtual/modules/ModuleMcu.h"

namespace ox::virt {

class KeptController {
 public:
  // `store` may be null. The flash file, when there is one, is loaded now.
  KeptController(const ModuleSettings& settings, std::shared_ptr<ModuleMcu> controller,
                 std::shared_ptr<DeviceStateStore> store);

  // Takes the controller as it is now as the module's power-up state: what
  // a process finds while nothing is kept.
  void MarkPowerUp();

  // Runs `request` (0 or a negative errno) on the kept state; -EIO when
  // the state it leaves cannot be kept.
  int Run(const std::function<int()>& request);

 private:
  std::shared_ptr<ModuleMcu> controller;
  std::unique_ptr<FlashFile> flashFile;  // null without a state folder
  ModuleSnapshot powerUpSnapshot;
  KeptState kept;
};

}  // namespace ox::virt
