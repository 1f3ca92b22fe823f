// A simulated device whose state lives in a device-state store as text:
// each request on it runs under the store's lock, on the state as the last
// process left it, and what it changed is saved for the next one. Without
// a store the device keeps its state in this process only.
//
// Memories kept as files beside the state (a controller's flash, an
// EEPROM) are the device's own business: it reports after each request
// whether they took what the request wrote; a request whose effect cannot
// be kept fails with EIO, as the transfer to a device that lost its power.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "virtual/DeviceStateStore.h"

namespace ox::virt {

class KeptState {
 public:
  struct Device {
    std::function<std::string()> encode;
    // Brings the device to `text`: a saved state, or its power-up state
    // (`powerUp`); a text it cannot read it reports to `store` and takes
    // as its power-up state.
    std::function<void(const std::string& text, bool powerUp)> restore;
    // After a request: false when a memory beside the state did not take
    // what the request wrote.
    std::function<bool()> keepBeside;
  };

  // `store` may be null.
  KeptState(std::shared_ptr<DeviceStateStore> store, Device device);

  // Takes the device as it is now as its power-up state: what a process
  // finds while nothing is kept.
  void MarkPowerUp();

  // Runs `request` (0 or a negative errno) on the kept state; -EIO when
  // the state it leaves cannot be kept.
  int Run(const std::function<int()>& request);

 private:
  std::shared_ptr<DeviceStateStore> store;
  Device device;
  std::string powerUpState;
  std::string lastState;  // the state as this object last saved or read it
};

}  // namespace ox::virt
