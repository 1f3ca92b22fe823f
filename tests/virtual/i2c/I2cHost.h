// A program on a MIPI board reaching its I2C adapter: I2C_RDWR transfers
// with register addresses, as the kernel's users send them.
#pragma once

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "virtual/VirtualPlatform.h"

namespace ox::virt {

class I2cHost {
 public:
  I2cHost(VirtualPlatform& board, const std::string& path)
      : board(board), fd(board.Open(path, O_RDWR)) {}
  ~I2cHost() { board.Close(fd); }
  I2cHost(const I2cHost&) = delete;
  I2cHost& operator=(const I2cHost&) = delete;

  int Fd() const { return fd; }

  // The ioctl's result: its value, or -errno.
  int Ioctl(unsigned long request, void* argument) {
    const int result = board.Ioctl(fd, request, argument);
    return result < 0 ? -errno : result;
  }
  int Set(unsigned long request, unsigned long value) {
    return Ioctl(request, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
  }
  int Transfer(std::vector<i2c_msg>& messages) {
    i2c_rdwr_ioctl_data request{messages.data(), static_cast<uint32_t>(messages.size())};
    return Ioctl(I2C_RDWR, &request);
  }

  // A two-byte register address, then a read of `data.size()` bytes.
  int Read(uint16_t address, uint16_t reg, std::vector<uint8_t>& data) {
    uint8_t pointer[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    std::vector<i2c_msg> messages = {
        {address, 0, 2, pointer},
        {address, I2C_M_RD, static_cast<uint16_t>(data.size()), data.data()}};
    return Transfer(messages);
  }
  // One write: the register address, then the data.
  int Write(uint16_t address, uint16_t reg, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::vector<i2c_msg> messages = {
        {address, 0, static_cast<uint16_t>(bytes.size()), bytes.data()}};
    return Transfer(messages);
  }

 private:
  VirtualPlatform& board;
  int fd;
};

}  // namespace ox::virt
