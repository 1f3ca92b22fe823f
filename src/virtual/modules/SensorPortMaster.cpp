/*
 * Emulates the sensor-interface port master on top of a plain map of 32-bit registers keyed by
 * page and address. A write of 1 to GO on page 0x29 arms a countdown. Each later read of GO counts
 * down, and the last count runs the operation through the `access` callback. While a countdown is
 * pending, every master-page write is ignored. All mutable state lives in PortMasterState, so the
 * owner can snapshot and restore it.
 */
#include "virtual/modules/SensorPortMaster.h"

namespace ox::virt {
namespace {

constexpr uint16_t kPageSelect = 0xF038;
constexpr uint16_t kWindowFirst = 0xE000;
constexpr uint16_t kWindowLast = 0xE0FC;
constexpr uint32_t kMasterPage = 0x29;
constexpr uint16_t kGo = 0xE000;
constexpr uint16_t kOperation = 0xE004;
constexpr uint16_t kSensorAddress = 0xE008;
constexpr uint16_t kSensorRegister = 0xE00C;
constexpr uint16_t kData = 0xE010;
constexpr uint16_t kTimingA = 0xE014;
constexpr uint16_t kTimingB = 0xE028;
constexpr uint32_t kSendAddress = 8;
constexpr uint32_t kReadData = 1;
constexpr uint32_t kFailed = 0x100;

}  // namespace

bool SensorPortMaster::Owns(uint16_t address) {
  // Window registers are 32-bit, so only addresses that are multiples of 4 belong to it, up to
  // 0xE0FC.
  return address == kPageSelect ||
         (address >= kWindowFirst && address <= kWindowLast && address % 4 == 0);
}

uint32_t& SensorPortMaster::Register(uint16_t address) {
  // For example, page 0x29 and register 0xE00C use key 0x29E00C.
  return state.registers[state.page << 16 | address];
}

uint32_t SensorPortMaster::Read(uint16_t address) {
  // The page comes back in bits 16 to 23, the same layout it is written in.
  if (address == kPageSelect) return state.page << 16;
  const bool master = state.page == kMasterPage;
  if (master && address == kGo) {
    if (state.goPolls == 0) return 0;
    // With kGoPolls = 2, the first read after GO is written drops the count to 1 and returns 1.
    // The second drops it to 0, runs the operation and returns 1. The third returns 0. When stuck,
    // the count never drops, so GO reads 1 forever.
    if (!stuck && --state.goPolls == 0) Run();
    return 1;
  }
  return Register(address);
}

void SensorPortMaster::Write(uint16_t address, uint32_t value) {
  if (address == kPageSelect) {
    state.page = (value >> 16) & 0xFF;
    return;
  }
  if (state.page != kMasterPage) {
    Register(address) = value;
    return;
  }
  if (state.goPolls > 0) return;  // busy: the master takes nothing until it is done
  if (address == kGo) {
    // A GO write without bit 0 set starts nothing.
    if (value & 1) state.goPolls = kGoPolls;
    return;
  }
  if (address == kData) return;  // read-only
  Register(address) = value;
}

void SensorPortMaster::Run() {
  uint32_t& operation = Register(kOperation);
  const auto sid = static_cast<uint8_t>(Register(kSensorAddress));
  const bool timed = Register(kTimingA) != 0 && Register(kTimingB) != 0;
  uint16_t value = 0;
  bool done = false;
  // The operation must equal 8 or 1 exactly. Any other value, or missing timing, leaves `done`
  // false.
  if (timed && operation == kSendAddress) {
    // The address phase only sends the register address: a sensor that
    // acknowledges it has taken it.
    const auto address = static_cast<uint16_t>(Register(kSensorRegister));
    done = access(sid, address, value);
    if (done) {
      state.addressed = address;
      operation = 0;
    }
  } else if (timed && operation == kReadData && state.addressed >= 0) {
    done = access(sid, static_cast<uint16_t>(state.addressed), value);
    if (done) {
      Register(kData) = value;
      // The pointer steps by 2 so that consecutive reads walk 16-bit registers. The cast makes it
      // wrap, so 0xFFFE becomes 0x0000.
      state.addressed =
          static_cast<uint16_t>(state.addressed + 2);  // the sensor's pointer moves on
    }
  }
  // The operation code is kept and bit 8 is added, so a failed read leaves 0x101.
  if (!done) operation |= kFailed;
}

}  // namespace ox::virt
