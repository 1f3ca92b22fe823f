// A minimal host for the simulated bridge: builds extension-unit requests
// and tunnel buffers byte by byte, the way a driver user would.
#pragma once

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "virtual/modules/QbsModule.h"
#include "virtual/modules/UvcModule.h"

namespace ox::virt::testing {

// The board clock, moved by hand.
struct ManualClock {
  std::chrono::nanoseconds now{0};
  ModuleClock Function() {
    return [this] { return now; };
  }
};

class TunnelHost {
 public:
  explicit TunnelHost(UvcModule& module) : module(module) {}

  int Query(uint8_t selector, uint8_t code, std::vector<uint8_t>& data, uint8_t unit = 3) {
    uvc_xu_control_query query{};
    query.unit = unit;
    query.selector = selector;
    query.query = code;
    query.size = static_cast<uint16_t>(data.size());
    query.data = data.data();
    return module.Query(query);
  }

  int SetByte(uint8_t selector, uint8_t value) {
    std::vector<uint8_t> data{value};
    return Query(selector, UVC_SET_CUR, data);
  }

  // A tunnel buffer of the bridge's size: address, register-address length,
  // register (big-endian), count, data.
  std::vector<uint8_t> Buffer(uint8_t address, bool read, uint8_t length, uint32_t reg,
                              uint16_t count, const std::vector<uint8_t>& payload = {}) const {
    std::vector<uint8_t> buffer(module.Bridge().TunnelSize(), 0);
    buffer[0] = static_cast<uint8_t>(address << 1 | (read ? 1 : 0));
    buffer[1] = length;
    for (int i = 0; i < length; ++i)
      buffer[2 + i] = static_cast<uint8_t>(reg >> (8 * (length - 1 - i)));
    // A read without a register address carries the register's low byte at
    // offset 2 and its count one byte later.
    const size_t countAt = read && length == 0 ? 3 : 2 + length;
    if (read && length == 0) buffer[2] = static_cast<uint8_t>(reg);
    buffer[countAt] = static_cast<uint8_t>(count >> 8);
    buffer[countAt + 1] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < payload.size(); ++i) buffer[4 + length + i] = payload[i];
    return buffer;
  }

  int Write(uint8_t address, uint8_t length, uint32_t reg, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> buffer =
        Buffer(address, false, length, reg, static_cast<uint16_t>(payload.size()), payload);
    return Query(6, UVC_SET_CUR, buffer);
  }

  // SET_CUR then GET_CUR; the data bytes of the reply land in `out`.
  int Read(uint8_t address, uint8_t length, uint32_t reg, uint16_t count,
           std::vector<uint8_t>& out) {
    std::vector<uint8_t> buffer = Buffer(address, true, length, reg, count);
    if (int result = Query(6, UVC_SET_CUR, buffer)) return result;
    if (int result = Query(6, UVC_GET_CUR, buffer)) return result;
    out.assign(buffer.begin() + 4 + length, buffer.begin() + 4 + length + count);
    return 0;
  }

  uint16_t ReadWord(uint16_t reg) {
    std::vector<uint8_t> out;
    EXPECT_EQ(Read(0x48, 2, reg, 2, out), 0) << std::hex << reg;
    return out.size() == 2 ? static_cast<uint16_t>(out[0] << 8 | out[1]) : 0xDEAD;
  }

  int WriteWord(uint16_t reg, uint16_t value) {
    return Write(0x48, 2, reg, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  }

  uint16_t ReadIsp(uint16_t reg) {
    std::vector<uint8_t> out;
    EXPECT_EQ(Read(0x48, 4, 0xF0000000u | reg, 2, out), 0) << std::hex << reg;
    return out.size() == 2 ? static_cast<uint16_t>(out[0] << 8 | out[1]) : 0xDEAD;
  }

  int WriteIsp(uint16_t reg, uint16_t value) {
    return Write(0x48, 4, 0xF0000000u | reg,
                 {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  }

 private:
  UvcModule& module;
};

}  // namespace ox::virt::testing
