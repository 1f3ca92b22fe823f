#include "virtual/modules/Ap1302.h"

namespace ox::virt {
namespace {

constexpr uint16_t kChipIdRegister = 0x0000;
constexpr uint16_t kSensorStandby = 0x601A;  // bit 9: sensor asleep
constexpr uint16_t kSensorWake = 0x0380;
constexpr uint16_t kStandbyBit = 0x0200;

// Sensor transfer engine.
constexpr uint16_t kTransferReadSid = 0x60A0;   // 0x03nn: read from SID nn
constexpr uint16_t kTransferWord = 0x60A2;      // write value / read register
constexpr uint16_t kTransferWriteSid = 0x60A4;  // 0xF3nn: write to SID nn
constexpr uint16_t kTransferTarget = 0x60A6;    // write register / read destination
constexpr uint16_t kTransferLength = 0x60AA;    // data bytes, always 2
constexpr uint16_t kTransferControl = 0x60AC;   // command; as status: low 3 bits busy
constexpr uint16_t kStartWrite = 0x0301;
constexpr uint16_t kStartRead = 0x6032;
constexpr uint16_t kStatusBusy = 0x0001;
constexpr uint16_t kStatusNak = 0x0008;  // done, the sensor did not answer

}  // namespace

Ap1302::Ap1302(const SensorSettings& sensorSettings) : sensor(sensorSettings) {
  PowerUp();
}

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
  if (inReset && !held) PowerUp();
  inReset = held;
}

uint16_t Ap1302::Register(uint16_t address) const {
  auto found = registers.find(address);
  return found == registers.end() ? 0 : found->second;
}

uint16_t Ap1302::Read(uint16_t address) const {
  switch (address) {
    case kChipIdRegister: return kChipId;
    case kSensorStandby: return sensor.Standby() ? kStandbyBit : 0;
    default: return Register(address);
  }
}

void Ap1302::Write(uint16_t address, uint16_t value) {
  switch (address) {
    case kChipIdRegister: return;
    case kSensorStandby:
      if (value == kSensorWake) sensor.Wake();
      return;
    case kTransferControl: RunTransfer(value); return;
    default: registers[address] = value;
  }
}

void Ap1302::RunTransfer(uint16_t command) {
  if (transferStuck) {
    registers[kTransferControl] = kStatusBusy;
    return;
  }
  uint16_t status = kStatusNak;
  if (Register(kTransferLength) == 2) {
    const uint16_t readSid = Register(kTransferReadSid);
    const uint16_t writeSid = Register(kTransferWriteSid);
    if (command == kStartRead && (readSid >> 8) == 0x03 && (readSid & 0xFF) == sensor.Sid()) {
      registers[Register(kTransferTarget)] = sensor.Read(Register(kTransferWord));
      status = 0;
    } else if (command == kStartWrite && (writeSid >> 8) == 0xF3 &&
               (writeSid & 0xFF) == sensor.Sid()) {
      sensor.Write(Register(kTransferTarget), Register(kTransferWord));
      status = 0;
    }
  }
  registers[kTransferControl] = status;
}

}  // namespace ox::virt
