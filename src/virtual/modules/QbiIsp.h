// The AP1302 of a QBI camera on the bridge's I2C bus (0x3D), booting from
// the boot-data EEPROM: 16-bit register addresses, big-endian data, each
// access covering whole registers from its address on (two bytes per
// 16-bit register, four per 32-bit register of the sensor-interface port
// master); an access that ends inside a register, or starts at an odd
// address, is not acknowledged, and nothing of it takes effect.
//
// The chip version 0x0265 reads at 0x0000 whatever runs. The ISP loads its
// firmware from the EEPROM when it powers up, when the bridge releases its
// reset line, and when 0x0014 is written to 0xF05A: a version-3 boot-data
// header with both checksums right boots it (boot-data stage 0x6002 = 0,
// error 0x0006 = 0); a blank EEPROM (first byte 0xFF) leaves it without
// firmware (both read 0xFFFF); any other header stops the boot at stage
// 0x0002 with error 0x0010. After a reset the stage reads 0x0001 (loading)
// for kBootPolls readings first; at power-up the boot is over before the
// host asks. Each boot starts the registers again from their power-up
// values.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "virtual/modules/Ap1302.h"
#include "virtual/modules/BootEeprom.h"
#include "virtual/modules/I2cBus.h"
#include "virtual/modules/ModuleSettings.h"
#include "virtual/modules/SensorPortMaster.h"

namespace ox::virt {

// What the ISP keeps between requests (the timestamp and frame counter
// start again in each process).
struct QbiIspState {
  std::map<uint16_t, uint16_t> isp;
  std::map<uint16_t, uint16_t> sensor;
  bool sensorStandby = false;
  bool inReset = false;
  uint16_t bootStage = 0;
  uint16_t bootError = 0;
  int bootPolls = 0;
  PortMasterState port;
};

class QbiIsp : public I2cTarget {
 public:
  static constexpr uint8_t kAddress = 0x3D;
  static constexpr int kBootPolls = 3;

  QbiIsp(const SensorSettings& sensor, BootEeprom& eeprom, ModuleClock clock);

  bool Transfer(std::vector<I2cMessage>& messages) override;

  void PowerUp();
  void HoldInReset(bool held);
  // The bridge's stream format, in 0x2000 (width), 0x2002 (height) and the
  // low byte of 0x2012 (0x50 YUV 4:2:2, 0x01 MJPG).
  void SetStreamFormat(uint16_t width, uint16_t height, uint8_t code);
  // Fault: the sensor transfer engine and the port master never finish.
  void SetTransferStuck(bool stuck);

  QbiIspState Snapshot() const;
  void Restore(const QbiIspState& state);

  // A register as the host would read it, without side effects, for tests.
  uint16_t Peek(uint16_t address) const;
  std::map<uint16_t, uint16_t> SensorRegisters() const;

 private:
  void Boot(int polls);
  void ApplyDefaults();
  uint16_t Read(uint16_t address);
  void Write(uint16_t address, uint16_t value);
  uint16_t Computed(uint16_t address, bool& computed) const;
  std::chrono::nanoseconds Now() const { return clock(); }

  mutable std::mutex mutex;
  Ap1302 ap1302;
  SensorPortMaster port;
  BootEeprom& eeprom;
  ModuleClock clock;
  uint16_t bootStage = 0;
  uint16_t bootError = 0;
  int bootPolls = 0;
  uint16_t format[3] = {0, 0, 0};  // width, height, format code
  std::chrono::nanoseconds timestampEpoch{0};
  std::chrono::nanoseconds frameEpoch{0};
};

}  // namespace ox::virt
