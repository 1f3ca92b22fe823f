/*
 * Emulates the i2c-dev character device over an I2cBus. Each Open makes a ClientFile that shares
 * the adapter and holds its own Client, so every descriptor keeps its own target address, ten-bit
 * and PEC settings. I2C_RDWR, read(2) and write(2) all end in Transfer. Transfer checks flags and
 * addresses, then takes the mutex, so transfers run one at a time. Under the lock it applies
 * injected time-out or arbitration faults, with the retry loop. TransferOnce groups messages by
 * address, applies drop-off counters, sends each group to the bus, and fills read buffers only
 * after every group succeeded. The same mutex guards retries, timeout, bound, remaining and
 * modules.
 */
#include "virtual/i2c/I2cAdapterNode.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "virtual/VirtualPlatform.h"

namespace ox::virt {
namespace {

// i2c-dev's bound on one message, and on read(2) and write(2).
constexpr size_t kMessageMost = 8192;
// What I2C_FUNCS reports: plain I2C messages only.
constexpr unsigned long kFunctions = I2C_FUNC_I2C;
// Flags the controller implements; I2C_M_DMA_SAFE is the kernel's own mark
// on the buffers it copied.
constexpr uint16_t kHandledFlags = I2C_M_RD | I2C_M_DMA_SAFE;

class ClientFile : public DeviceFile {
 public:
  // The shared pointer keeps the adapter alive as long as any descriptor is open.
  explicit ClientFile(std::shared_ptr<I2cAdapterNode> adapter) : adapter(std::move(adapter)) {}
  int Ioctl(unsigned long request, void* argument) override {
    return adapter->ClientIoctl(client, request, argument);
  }
  ssize_t Read(void* buffer, size_t length) override {
    // read(2) becomes one read message to the descriptor's current address.
    return adapter->ClientTransfer(client, true, static_cast<uint8_t*>(buffer), length);
  }
  ssize_t Write(const void* buffer, size_t length) override {
    // The adapter copies the caller's bytes before the transfer.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(buffer),
                               static_cast<const uint8_t*>(buffer) + length);
    return adapter->ClientTransfer(client, false, bytes.data(), length);
  }

 private:
  std::shared_ptr<I2cAdapterNode> adapter;
  I2cAdapterNode::Client client;
};

// For by-value requests the kernel passes the integer in the pointer argument itself.
unsigned long ValueOf(void* argument) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(argument));
}

}  // namespace

I2cAdapterNode::I2cAdapterNode(std::shared_ptr<I2cBus> bus, Wait wait)
    : bus(std::move(bus)), wait(std::move(wait)) {}

int I2cAdapterNode::Open(int, std::unique_ptr<DeviceFile>& file) {
  // Requires that the node is owned by a shared_ptr; otherwise shared_from_this throws
  // std::bad_weak_ptr.
  file = std::make_unique<ClientFile>(std::static_pointer_cast<I2cAdapterNode>(shared_from_this()));
  return 0;
}

int I2cAdapterNode::Ioctl(unsigned long request, void* argument) {
  // Per-descriptor settings made here go into a temporary Client and are lost; retries and timeout
  // are adapter-wide and persist.
  Client client;
  return ClientIoctl(client, request, argument);
}

void I2cAdapterNode::Bind(uint16_t address) {
  std::lock_guard lock(mutex);
  bound.insert(address);
}

void I2cAdapterNode::DropOffAfter(uint16_t address, int transfers) {
  std::lock_guard lock(mutex);
  remaining[address] = transfers;
}

int I2cAdapterNode::Retries() const {
  std::lock_guard lock(mutex);
  return retries;
}

std::chrono::milliseconds I2cAdapterNode::Timeout() const {
  std::lock_guard lock(mutex);
  return timeout;
}

int I2cAdapterNode::ClientIoctl(Client& client, unsigned long request, void* argument) {
  const unsigned long value = ValueOf(argument);
  switch (request) {
    case I2C_RDWR: return ReadWrite(argument);
    case I2C_RETRIES: {
      // Values above INT_MAX are refused so that the cast to int cannot overflow.
      if (value > INT_MAX) return -EINVAL;
      std::lock_guard lock(mutex);
      retries = static_cast<int>(value);
      return 0;
    }
    case I2C_TIMEOUT: {
      if (value > INT_MAX) return -EINVAL;
      std::lock_guard lock(mutex);
      // Units of 10 ms: 100 gives 1000 ms, the default.
      timeout = std::chrono::milliseconds(static_cast<int64_t>(value) * 10);
      return 0;
    }
    case I2C_FUNCS:
      if (!argument) return -EFAULT;
      *static_cast<unsigned long*>(argument) = kFunctions;
      return 0;
    case I2C_SLAVE:
    case I2C_SLAVE_FORCE: {
      // Without ten-bit mode 0x50 is accepted and 0x80 refused; with it the limit is 0x3FF.
      if (value > (client.tenBit ? 0x3FFUL : 0x7FUL)) return -EINVAL;
      std::lock_guard lock(mutex);
      // Only I2C_SLAVE checks bound addresses; I2C_SLAVE_FORCE takes them anyway.
      if (request == I2C_SLAVE && bound.count(static_cast<uint16_t>(value))) return -EBUSY;
      client.address = static_cast<uint16_t>(value);
      return 0;
    }
    case I2C_TENBIT: client.tenBit = value != 0; return 0;
    case I2C_PEC: client.pec = value != 0; return 0;
    case I2C_SMBUS: return -EOPNOTSUPP;
    default: return -ENOTTY;
  }
}

ssize_t I2cAdapterNode::ClientTransfer(const Client& client, bool read, uint8_t* data,
                                       size_t length) {
  i2c_msg message{};
  message.addr = client.address;
  message.flags = static_cast<uint16_t>((client.tenBit ? I2C_M_TEN : 0) | (read ? I2C_M_RD : 0));
  // Longer requests are cut to 8192 bytes: a 10000-byte read transfers and reports 8192.
  message.len = static_cast<uint16_t>(std::min(length, kMessageMost));
  message.buf = data;
  // A ten-bit descriptor sets I2C_M_TEN, which is outside kHandledFlags, so Transfer answers
  // EOPNOTSUPP.
  const int result = Transfer({message});
  return result < 0 ? result : static_cast<ssize_t>(message.len);
}

int I2cAdapterNode::ReadWrite(void* argument) {
  if (!argument) return -EFAULT;
  const auto& request = *static_cast<const i2c_rdwr_ioctl_data*>(argument);
  if (!request.msgs || request.nmsgs == 0 || request.nmsgs > I2C_RDWR_IOCTL_MAX_MSGS)
    return -EINVAL;
  // The message array is copied, but each buf still points into the caller's memory, where reads
  // are later written.
  const std::vector<i2c_msg> messages(request.msgs, request.msgs + request.nmsgs);
  for (const i2c_msg& message : messages) {
    if (message.len > kMessageMost) return -EINVAL;
    if (!message.buf) return -EFAULT;
  }
  return Transfer(messages);
}

int I2cAdapterNode::Transfer(const std::vector<i2c_msg>& messages) {
  for (const i2c_msg& message : messages) {
    // Every message is checked before the lock is taken, so a bad one keeps the whole transfer off
    // the bus.
    if ((message.flags & ~kHandledFlags) != 0 || message.len == 0) return -EOPNOTSUPP;
    if (message.addr > 0x7F) return -EINVAL;
  }
  std::lock_guard lock(mutex);
  // A nonzero Take() means an armed time-out fault applies to this transfer.
  if (timeouts.Take() != 0) {
    // The controller waits for a bus that never frees up, then gives up.
    if (wait) wait(timeout);
    return -ETIMEDOUT;
  }
  // The core repeats a transfer that lost arbitration, `retries` times.
  int result = -EAGAIN;
  // With retries 0 there is one attempt, and with retries 2 up to three. Each attempt takes one
  // busy fault, and the loop stops at the first result other than -EAGAIN.
  for (int attempt = 0; attempt <= retries && result == -EAGAIN; ++attempt) {
    result = busy.Take() != 0 ? -EAGAIN : TransferOnce(messages);
  }
  return result;
}

int I2cAdapterNode::TransferOnce(const std::vector<i2c_msg>& messages) {
  // Messages to one address in a row form one access of that target; a
  // repeated START to another address ends it.
  std::vector<std::pair<uint16_t, std::vector<I2cMessage>>> accesses;
  for (const i2c_msg& message : messages) {
    // Consecutive grouping only: addresses A, A, B, A make three accesses.
    if (accesses.empty() || accesses.back().first != message.addr)
      accesses.push_back({message.addr, {}});
    const bool read = (message.flags & I2C_M_RD) != 0;
    // Read messages get zero-filled buffers of their length, and write messages copy the caller's
    // bytes.
    accesses.back().second.push_back(
        {read, read ? std::vector<uint8_t>(message.len, 0)
                    : std::vector<uint8_t>(message.buf, message.buf + message.len)});
  }
  for (auto& [address, access] : accesses) {
    const auto dropping = remaining.find(address);
    // Post-decrement: a count of 2 lets two accesses through, and the third detaches the target
    // before going to the bus. Counts are per access, not per ioctl.
    if (dropping != remaining.end() && dropping->second-- == 0) {
      bus->Detach(static_cast<uint8_t>(address));
      remaining.erase(dropping);
    }
    // The bus answers a positive errno; the first failing access ends the transfer, and read
    // buffers are left untouched.
    if (const int error = bus->Transfer(static_cast<uint8_t>(address), access)) return -error;
  }
  // Read buffers are filled once the whole transfer went through.
  size_t index = 0;
  // Grouping kept message order, so a running index matches each result to its i2c_msg.
  for (const auto& [address, access] : accesses) {
    for (const I2cMessage& done : access) {
      if (done.read) std::copy(done.data.begin(), done.data.end(), messages[index].buf);
      ++index;
    }
  }
  // Like the kernel, success answers the number of messages.
  return static_cast<int>(messages.size());
}

void I2cAdapterNode::HoldModule(uint8_t address, std::shared_ptr<I2cModule> module) {
  std::lock_guard lock(mutex);
  modules[address] = std::move(module);
}

std::shared_ptr<I2cModule> I2cAdapterNode::ModuleAt(uint8_t address) const {
  std::lock_guard lock(mutex);
  const auto found = modules.find(address);
  return found == modules.end() ? nullptr : found->second;
}

std::shared_ptr<I2cAdapterNode> FindI2cAdapter(VirtualPlatform& board, const std::string& path) {
  // Null when nothing is at `path` or it is not an I2C adapter.
  return std::dynamic_pointer_cast<I2cAdapterNode>(board.DeviceAt(path));
}

}  // namespace ox::virt
