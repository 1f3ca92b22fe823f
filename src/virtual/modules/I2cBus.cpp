/*
 * Hands each combined transfer to the target at its address, then logs it, counts its wire bytes
 * and charges its bus time. The mutex guards the map, log, counter and timing. The target's
 * Transfer and the wait run unlocked on copies taken under it, so a slow target or sleep does not
 * hold the bus lock.
 */
#include "virtual/modules/I2cBus.h"

#include <cerrno>

namespace ox::virt {

void I2cBus::Attach(uint8_t address, std::shared_ptr<I2cTarget> target) {
  std::lock_guard lock(mutex);
  targets[address] = std::move(target);
}

void I2cBus::Detach(uint8_t address) {
  std::lock_guard lock(mutex);
  targets.erase(address);
}

int I2cBus::Transfer(uint8_t address, std::vector<I2cMessage>& messages) {
  std::shared_ptr<I2cTarget> target;
  {
    std::lock_guard lock(mutex);
    auto found = targets.find(address);
    if (found != targets.end()) target = found->second;
  }
  int result = 0;
  if (faults.Take() != 0 || !target) {
    result = ENXIO;
  } else if (!target->Transfer(messages)) {
    result = EREMOTEIO;
  }
  // An unanswered transfer costs one address byte; others cost one per message plus data: a
  // one-byte write and a one-byte read are 4 bytes, 36 clocks, 90 us at 400 kHz.
  uint64_t bytes = 1;
  if (result != ENXIO) {
    bytes = messages.size();
    for (const I2cMessage& message : messages) bytes += message.data.size();
  }
  Wait spend;
  uint32_t speed = 0;
  {
    std::lock_guard lock(mutex);
    log.push_back({address, messages, result});
    if (log.size() > kLogLimit) log.pop_front();
    bytesOnWire += bytes;
    spend = wait;
    speed = hz;
  }
  if (spend && speed > 0) spend(std::chrono::nanoseconds(bytes * 9 * 1000000000ULL / speed));
  return result;
}

void I2cBus::SetTiming(uint32_t speed, Wait spend) {
  std::lock_guard lock(mutex);
  hz = speed;
  wait = std::move(spend);
}

uint64_t I2cBus::BytesOnWire() const {
  std::lock_guard lock(mutex);
  return bytesOnWire;
}

std::vector<I2cTransferRecord> I2cBus::Log() const {
  std::lock_guard lock(mutex);
  return {log.begin(), log.end()};
}

void I2cBus::ClearLog() {
  std::lock_guard lock(mutex);
  log.clear();
}

}  // namespace ox::virt
