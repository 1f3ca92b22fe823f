// An I2C adapter's character device, /dev/i2c-N, as the i2c-dev driver
// presents it over a bus controller with the kernel's I2C core between.
//
// Requests (the argument is a value where the kernel takes one by value):
//   I2C_RDWR     one combined transfer of 1 to I2C_RDWR_IOCTL_MAX_MSGS
//                messages, repeated START between them; answers the number
//                of messages. Refused before anything reaches the bus:
//                no messages or more than the limit (EINVAL), a message
//                longer than 8192 bytes (EINVAL), a null buffer (EFAULT),
//                a 7-bit address above 0x7F (EINVAL). The controller has
//                no protocol mangling, no 10-bit addressing, no received
//                length and no zero-length messages: those flags and
//                lengths are refused with EOPNOTSUPP, never ignored. On
//                the bus: ENXIO when nobody acknowledges the address,
//                EREMOTEIO when the target refuses a byte; read buffers
//                are filled only when the whole transfer succeeded.
//   I2C_RETRIES  how often the core repeats a transfer that lost
//                arbitration (EAGAIN), within the time-out; 0 by default.
//   I2C_TIMEOUT  the adapter's time-out in units of 10 ms (1 s by default).
//   I2C_FUNCS    I2C_FUNC_I2C: plain I2C transfers, no SMBus emulation
//                (I2C_SMBUS answers EOPNOTSUPP).
//   I2C_SLAVE, I2C_SLAVE_FORCE, I2C_TENBIT, I2C_PEC: the descriptor's
//                target for read(2) and write(2); I2C_SLAVE refuses an
//                address a kernel driver has bound (EBUSY).
// Anything else: ENOTTY.
//
// Faults (armed by the board file or a test): the next N transfers lose
// arbitration (EAGAIN, each attempt of the core's retries counts), or time
// out (ETIMEDOUT after the adapter's time-out in board time); the bus's
// own faults leave the next N transfers unacknowledged (ENXIO); a target
// can drop off the bus after a number of transfers addressed to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "virtual/CharDevice.h"
#include "virtual/modules/I2cBus.h"

struct i2c_msg;

namespace ox::virt {

class VirtualPlatform;
class I2cModule;

class I2cAdapterNode : public CharDevice {
 public:
  using Wait = std::function<void(std::chrono::nanoseconds)>;

  // `wait` spends board time (the time-out of a transfer that timed out).
  I2cAdapterNode(std::shared_ptr<I2cBus> bus, Wait wait);

  int Open(int flags, std::unique_ptr<DeviceFile>& file) override;
  int Ioctl(unsigned long request, void* argument) override;

  // A kernel driver holds the client at `address` (I2C_SLAVE refuses it).
  void Bind(uint16_t address);
  // The target at `address` answers `transfers` more transfers, then
  // leaves the bus for good.
  void DropOffAfter(uint16_t address, int transfers);

  I2cBus& Bus() { return *bus; }
  // The maker's module a board put at `address`, for its kernel driver;
  // null when there is none.
  void HoldModule(uint8_t address, std::shared_ptr<I2cModule> module);
  std::shared_ptr<I2cModule> ModuleAt(uint8_t address) const;
  InjectedFailures& BusyFaults() { return busy; }
  InjectedFailures& TimeoutFaults() { return timeouts; }
  int Retries() const;
  std::chrono::milliseconds Timeout() const;

  // What a descriptor holds: the target of read(2) and write(2).
  struct Client {
    uint16_t address = 0;
    bool tenBit = false;
    bool pec = false;
  };
  // One request on a descriptor: 0 or a positive count, or a negative errno.
  int ClientIoctl(Client& client, unsigned long request, void* argument);
  ssize_t ClientTransfer(const Client& client, bool read, uint8_t* data, size_t length);

 private:
  int ReadWrite(void* argument);
  int Transfer(const std::vector<i2c_msg>& messages);
  int TransferOnce(const std::vector<i2c_msg>& messages);

  std::shared_ptr<I2cBus> bus;
  Wait wait;
  InjectedFailures busy;
  InjectedFailures timeouts;
  mutable std::mutex mutex;  // one transfer at a time, as the adapter's bus lock
  int retries = 0;
  std::chrono::milliseconds timeout{1000};
  std::set<uint16_t> bound;
  std::map<uint16_t, int> remaining;  // transfers a dropping target still answers
  std::map<uint8_t, std::shared_ptr<I2cModule>> modules;
};

// The adapter behind `path` ("/dev/i2c-3"), or null.
std::shared_ptr<I2cAdapterNode> FindI2cAdapter(VirtualPlatform& board, const std::string& path);

}  // namespace ox::virt
