/*
 * Binds a ModuleMcu to KeptState. encode saves the controller's snapshot as text. restore decodes
 * it or falls back to the power-up snapshot. keepBeside writes flash changes to the flash file and
 * succeeds when there is none. The flash file exists only when the store's path ends in ".state".
 */
#include "virtual/modules/KeptController.h"

#include "virtual/modules/ModuleFirmware.h"
#include "virtual/modules/ModuleState.h"

namespace ox::virt {

KeptController::KeptController(const ModuleSettings& settings,
                               std::shared_ptr<ModuleMcu> controller,
                               std::shared_ptr<DeviceStateStore> store)
    : controller(std::move(controller)),
      kept(store, {[this] { return EncodeSnapshot(this->controller->Snapshot()); },
                   [this, store](const std::string& text, bool powerUp) {
                     ModuleSnapshot snapshot;
                     std::string reason;
                     // Unreadable saved text is reported to the store and replaced by the power-up
                     // snapshot.
                     if (!powerUp && !DecodeSnapshot(text, snapshot, reason)) {
                       store->ReportCorrupt(reason);
                       powerUp = true;
                     }
                     const ModuleSnapshot& restored = powerUp ? powerUpSnapshot : snapshot;
                     if (flashFile) flashFile->Follow(restored.flashGeneration);
                     this->controller->Restore(restored);
                   },
                   [this] { return !flashFile || flashFile->Keep(); }}) {
  const std::string flashPath = store ? FileBesideState(store->FilePath(), ".flash") : "";
  if (!flashPath.empty()) {
    flashFile = std::make_unique<FlashFile>(flashPath, *this->controller, FactoryFlash(settings));
  }
  // Runs after the flash file has loaded, so the power-up snapshot includes the kept flash.
  MarkPowerUp();
}

void KeptController::MarkPowerUp() {
  powerUpSnapshot = controller->Snapshot();
  kept.MarkPowerUp();
}

int KeptController::Run(const std::function<int()>& request) {
  return kept.Run(request);
}

}  // namespace ox::virt
