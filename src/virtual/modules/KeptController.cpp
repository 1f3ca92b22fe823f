#include "virtual/modules/KeptController.h"

#include <cerrno>

#include "virtual/modules/ModuleFirmware.h"
#include "virtual/modules/ModuleState.h"

namespace ox::virt {

KeptController::KeptController(const ModuleSettings& settings,
                               std::shared_ptr<ModuleMcu> controller,
                               std::shared_ptr<DeviceStateStore> store)
    : controller(std::move(controller)), store(std::move(store)) {
  const std::string flashPath = this->store ? FlashPathBeside(this->store->FilePath()) : "";
  if (!flashPath.empty()) {
    flashFile = std::make_unique<FlashFile>(flashPath, *this->controller, FactoryFlash(settings));
  }
  MarkPowerUp();
}

void KeptController::MarkPowerUp() {
  powerUpSnapshot = controller->Snapshot();
  powerUpState = lastState = EncodeSnapshot(powerUpSnapshot);
}

int KeptController::Run(const std::function<int()>& request) {
  if (!store) return request();
  int result = 0;
  const bool kept = store->Update([&](std::string& saved) {
    // Nothing saved (or nothing readable) is the module as it powers up.
    const std::string& current = saved.empty() ? powerUpState : saved;
    if (current != lastState) {
      ModuleSnapshot snapshot;
      std::string reason;
      if (current != powerUpState && !DecodeSnapshot(current, snapshot, reason)) {
        store->ReportCorrupt(reason);
        snapshot = powerUpSnapshot;
      }
      const ModuleSnapshot& restored = current == powerUpState ? powerUpSnapshot : snapshot;
      if (flashFile) flashFile->Follow(restored.flashGeneration);
      controller->Restore(restored);
    }
    result = request();
    if (flashFile && !flashFile->Keep()) {
      // Flash that was not kept is what a module that lost its power has:
      // the next request reads back what the file holds.
      result = -EIO;
      lastState.clear();
      return false;
    }
    lastState = EncodeSnapshot(controller->Snapshot());
    if (lastState == current) return false;
    saved = lastState;
    return true;
  });
  if (kept) return result;
  // The module lost what this request did: the next one starts again from
  // what is kept.
  lastState.clear();
  return -EIO;
}

}  // namespace ox::virt
