// An I2C bus of the virtual board: targets by 7-bit address, combined
// transfers as a bus master drives them, and a record of what crossed it.
//
// The same targets serve both ways a host reaches a module: the UVC bridge
// drives the bus behind its extension-unit tunnel, and a MIPI board's I2C
// adapter drives it for I2C_RDWR.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "virtual/CharDevice.h"

namespace ox::virt {

// One message of a combined transfer: a write carries its bytes, a read is
// sized to the count the master clocks in and is filled by the target.
struct I2cMessage {
  bool read = false;
  std::vector<uint8_t> data;
};

class I2cTarget {
 public:
  virtual ~I2cTarget() = default;
  // One transfer from START to STOP, with a repeated START between
  // messages. False when the target does not acknowledge a byte; nothing of
  // a refused transfer takes effect.
  virtual bool Transfer(std::vector<I2cMessage>& messages) = 0;
};

// What one transfer looked like on the wire, for tests.
struct I2cTransferRecord {
  uint8_t address = 0;
  std::vector<I2cMessage> messages;  // reads hold what the target answered
  int result = 0;                    // 0, or the errno of the transfer
};

class I2cBus {
 public:
  void Attach(uint8_t address, std::shared_ptr<I2cTarget> target);
  void Detach(uint8_t address);

  // 0, ENXIO when no target answers the address (or an armed fault drops
  // it), EREMOTEIO when the target refuses a byte.
  int Transfer(uint8_t address, std::vector<I2cMessage>& messages);

  // Bus time: every byte on the wire (each message's address byte and its
  // data bytes) takes nine clocks at `hz`, spent through `wait` (the
  // board's sleep, so time is virtual). A transfer nobody acknowledges
  // costs its first address byte. Without timing, transfers take no time.
  using Wait = std::function<void(std::chrono::nanoseconds)>;
  void SetTiming(uint32_t hz, Wait wait);
  // The bytes that crossed the wire so far, counted as above.
  uint64_t BytesOnWire() const;

  // Faults: the next N transfers are not acknowledged, whatever the address.
  InjectedFailures& Faults() { return faults; }

  // The most recent transfers, oldest first (at most kLogLimit).
  std::vector<I2cTransferRecord> Log() const;
  void ClearLog();

  static constexpr size_t kLogLimit = 8192;

 private:
  mutable std::mutex mutex;
  std::map<uint8_t, std::shared_ptr<I2cTarget>> targets;
  std::deque<I2cTransferRecord> log;
  InjectedFailures faults;
  uint32_t hz = 0;
  Wait wait;
  uint64_t bytesOnWire = 0;
};

}  // namespace ox::virt
