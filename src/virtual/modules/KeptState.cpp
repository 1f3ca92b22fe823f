#include "virtual/modules/KeptState.h"

#include <cerrno>

namespace ox::virt {

KeptState::KeptState(std::shared_ptr<DeviceStateStore> store, Device device)
    : store(std::move(store)), device(std::move(device)) {}

void KeptState::MarkPowerUp() {
  powerUpState = lastState = device.encode();
}

int KeptState::Run(const std::function<int()>& request) {
  if (!store) return request();
  int result = 0;
  const bool kept = store->Update([&](std::string& saved) {
    // Nothing saved (or nothing readable) is the device as it powers up.
    const std::string& current = saved.empty() ? powerUpState : saved;
    if (current != lastState) device.restore(current, current == powerUpState);
    result = request();
    if (!device.keepBeside()) {
      // What the memory did not take is what a device that lost its power
      // has: the next request reads back what the file holds.
      result = -EIO;
      lastState.clear();
      return false;
    }
    lastState = device.encode();
    if (lastState == current) return false;
    saved = lastState;
    return true;
  });
  if (kept) return result;
  // The device lost what this request did: the next one starts again from
  // what is kept.
  lastState.clear();
  return -EIO;
}

}  // namespace ox::virt
