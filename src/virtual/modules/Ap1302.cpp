/*
 * Models the ISP's registers as a map: the chip id and the sensor-standby word are computed, and
 * every other address reads back what was last written, or 0. A write to the transfer-control
 * register arms a transfer, and each host Read of that register counts it down. On the poll that
 * reaches zero, RunTransfer performs one 16-bit access to the ImageSensor through SensorAccess and
 * leaves either 0 or the NAK status. PowerUp and Restore replace the whole map.
 */
#include "virtual/modules/Ap1302.h"

namespace ox::virt {
namespace {

constexpr uint16_t kChipIdRegister = 0x0000;
constexpr uint16_t kSensorStandby = 0x601A;  // bit 9: sensor asleep
constexpr uint16_t kSensorWake = 0x0380;
constexpr uint16_t kStandbyBit = 0x0200;

// Sensor transfer engine.
constexpr uint16_t kTransferFirst = 0x60A0;
constexpr uint16_t kTransferReadSid = 0x60A0;   // 0x03nn: read from SID nn
constexpr uint16_t kTransferWord = 0x60A2;      // write value / read register
constexpr uint16_t kTransferWriteSid = 0x60A4;  // 0xF3nn: write to SID nn
constexpr uint16_t kTransferTarget = 0x60A6;    // write register / read destination
constexpr uint16_t kTransferLength = 0x60AA;    // data bytes, always 2
constexpr uint16_t kTransferControl = 0x60AC;   // command; as status: low 3 bits busy
constexpr uint16_t kStartWrite = 0x0301;
constexpr uint16_t kStartRead = 0x6032;
constexpr uint16_t kBusyBits = 0x0007;
constexpr uint16_t kStatusNak = 0x0008;  // done, the sensor did not answer
// While running, the status word keeps the command in its high byte.
constexpr uint16_t kCommandWrite = 0x0100;
constexpr uint16_t kCommandRead = 0x0200;

}  // namespace

Ap1302::Ap1302(const SensorSettings& sensorSettings) : sensor(sensorSettings) {
  PowerUp();
}

// Assigning the map drops every register written before, not just these six.
void Ap1302::PowerUp() {
  // eHDR off, exposure numbers 1..4, ratios 12 and 24 (8.8), ATM weight 1.0
  // and maximum 5.0 (4.12).
  registers = {{0x52DE, 0x0001}, {0x71EA, 0x0021}, {0x71EC, 0x0C00},
               {0x71EE, 0x1800}, {0x532E, 0x1000}, {0x5342, 0x5000}};
  sensor.PowerUp();
}

void Ap1302::Restore(const std::map<uint16_t, uint16_t>& saved,
                     const std::map<uint16_t, uint16_t>& sensorRegisters, bool sensorStandby) {
  registers = saved;
  sensor.Restore(sensorRegisters, sensorStandby);
}

void Ap1302::HoldInReset(bool held) {
  // Power-up happens only on the step from held to released; releasing a line that was never held
  // changes nothing.
  if (inReset && !held) PowerUp();
  inReset = held;
}

uint16_t Ap1302::Peek(uint16_t address) const {
  switch (address) {
    case kChipIdRegister: return kChipId;
    // Computed from the sensor, so it reads 0x0200 while the sensor is asleep, whatever was
    // written here.
    case kSensorStandby: return sensor.Standby() ? kStandbyBit : 0;
    default: {
      auto found = registers.find(address);
      return found == registers.end() ? 0 : found->second;
    }
  }
}

bool Ap1302::TransferRunning() const {
  return (Peek(kTransferControl) & kBusyBits) != 0;
}

uint16_t Ap1302::Read(uint16_t address) {
  const uint16_t value = Peek(address);
  // The returned value is the one before the step. With kTransferPolls 2, a write start shows
  // 0x0102, then 0x0101; the transfer runs during that second read, and a third read shows 0 or
  // 0x0008.
  if (address == kTransferControl && TransferRunning() && !transferStuck) {
    const uint16_t left = static_cast<uint16_t>((value & kBusyBits) - 1);
    registers[kTransferControl] = static_cast<uint16_t>((value & ~kBusyBits) | left);
    if (left == 0) RunTransfer();
  }
  return value;
}

void Ap1302::Write(uint16_t address, uint16_t value) {
  const bool running = TransferRunning();
  // The guarded range 0x60A0–0x60AC also covers 0x60A8.
  if (running && address >= kTransferFirst && address <= kTransferControl) return;
  switch (address) {
    case kChipIdRegister: return;
    case kSensorStandby:
      // Only the wake value has an effect. Nothing is stored, so the register keeps reporting the
      // sensor's own state.
      if (value == kSensorWake) sensor.Wake();
      return;
    case kTransferControl: {
      const uint16_t command = value == kStartRead    ? kCommandRead
                               : value == kStartWrite ? kCommandWrite
                                                      : 0;
      // An unknown command finishes at once, with nobody answered.
      registers[kTransferControl] =
          command ? static_cast<uint16_t>(command | (transferStuck ? 1 : kTransferPolls))
                  : kStatusNak;
      return;
    }
    default: registers[address] = value;
  }
}

bool Ap1302::SensorAccess(bool read, uint8_t sid, uint16_t address, uint16_t& value) {
  if (sid != sensor.Sid()) return false;
  if (read) {
    value = sensor.Read(address);
  } else {
    sensor.Write(address, value);
  }
  return true;
}

void Ap1302::RunTransfer() {
  // The high byte still holds the command that was written, even though the busy count has reached
  // zero.
  const uint16_t command = Peek(kTransferControl) & 0xFF00;
  const uint16_t readSid = Peek(kTransferReadSid);
  const uint16_t writeSid = Peek(kTransferWriteSid);
  uint16_t status = kStatusNak;
  if (Peek(kTransferLength) == 2) {
    // Each SID word must carry its direction in the high byte. For example, a read SID word of
    // 0x0336 addresses SID 0x36.
    if (command == kCommandRead && (readSid >> 8) == 0x03) {
      uint16_t value = 0;
      if (SensorAccess(true, readSid & 0xFF, Peek(kTransferWord), value)) {
        // The sensor's word lands in the ISP register that the target register names.
        registers[Peek(kTransferTarget)] = value;
        status = 0;
      }
    } else if (command == kCommandWrite && (writeSid >> 8) == 0xF3) {
      uint16_t value = Peek(kTransferWord);
      if (SensorAccess(false, writeSid & 0xFF, Peek(kTransferTarget), value)) status = 0;
    }
  }
  // Any check that fails leaves the NAK status, 0x0008, which has no busy bits, so the transfer is
  // finished.
  registers[kTransferControl] = status;
}

}  // namespace ox::virt
