// The AP1302's sensor-interface port master as the host drives it before the
// ISP's firmware runs the sensor: 32-bit registers in the window 0xE000 to
// 0xE0FF of the page that 0xF038 selects (written as 00 pp 00 00).
//
// On page 0x29: 0xE008 the sensor's 8-bit address, 0xE00C the sensor
// register, 0xE004 the operation (8: send the register address, 1: read
// the addressed register), 0xE010 the data read (low 16 bits), 0xE014 and
// 0xE028 the bus timing (the master does not run until both are set), and
// 0xE000 the GO register: writing 1 starts the operation, and GO reads 1
// for kGoPolls readings and 0 once it is done. A done operation leaves
// 0xE004 at 0 (address sent) or 1 (data read), or sets its bit 8 when
// nobody answered, the timing is not set, or a read has no register
// address sent before it. Other pages and registers are plain storage.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace ox::virt {

struct PortMasterState {
  uint32_t page = 0;
  std::map<uint32_t, uint32_t> registers;  // page << 16 | address
  int goPolls = 0;                         // readings of GO left before the operation runs
  int32_t addressed = -1;                  // the sensor register sent by the last address phase
};

class SensorPortMaster {
 public:
  // `access(sid, register, value out)`: a read on the sensor bus, false
  // when nobody answers.
  using SensorRead = std::function<bool(uint8_t sid, uint16_t address, uint16_t& value)>;
  explicit SensorPortMaster(SensorRead access) : access(std::move(access)) {}

  static bool Owns(uint16_t address);  // 0xF038 and the window
  uint32_t Read(uint16_t address);
  void Write(uint16_t address, uint32_t value);

  // Fault: GO never clears.
  void SetStuck(bool stuck) { this->stuck = stuck; }

  PortMasterState& State() { return state; }
  const PortMasterState& State() const { return state; }

  static constexpr int kGoPolls = 2;

 private:
  uint32_t& Register(uint16_t address);
  void Run();

  SensorRead access;
  PortMasterState state;
  bool stuck = false;
};

}  // namespace ox::virt
