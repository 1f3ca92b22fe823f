// The AP1302 image signal processor of a module: a sparse 16-bit register
// map with the chip id, the eHDR settings and the sensor transfer engine
// that reaches the image sensor on the ISP's own bus.
//
// A transfer started at 0x60AC runs while the host polls: the status word
// counts down through busy values (low three bits set) for kTransferPolls
// readings, and the transfer takes effect on the last of them. While it
// runs, the transfer registers and a new start are ignored.
#pragma once

#include <cstdint>
#include <map>

#include "virtual/modules/ImageSensor.h"

namespace ox::virt {

class Ap1302 {
 public:
  explicit Ap1302(const SensorSettings& sensor);

  // A read by the host: polling the transfer status moves a running transfer on.
  uint16_t Read(uint16_t address);
  // The same register without side effects, for tests and saved state.
  uint16_t Peek(uint16_t address) const;
  void Write(uint16_t address, uint16_t value);

  // One 16-bit access to the sensor at `sid` on the ISP's sensor bus; false
  // when nobody answers there.
  bool SensorAccess(bool read, uint8_t sid, uint16_t address, uint16_t& value);

  // The reset line driven by the bridge: while held, the ISP answers
  // nothing; released, it starts again from its power-up registers.
  void HoldInReset(bool held);
  bool InReset() const { return inReset; }
  void PowerUp();
  // Back to a saved state of the ISP and its sensor.
  void Restore(const std::map<uint16_t, uint16_t>& saved,
               const std::map<uint16_t, uint16_t>& sensorRegisters, bool sensorStandby);

  // Fault: the transfer engine never finishes.
  void SetTransferStuck(bool stuck) { transferStuck = stuck; }
  bool TransferStuck() const { return transferStuck; }

  const std::map<uint16_t, uint16_t>& Registers() const { return registers; }
  const ImageSensor& Sensor() const { return sensor; }

  static constexpr uint16_t kChipId = 0x0265;
  static constexpr int kTransferPolls = 2;

 private:
  void RunTransfer();
  bool TransferRunning() const;

  ImageSensor sensor;
  std::map<uint16_t, uint16_t> registers;
  bool inReset = false;
  bool transferStuck = false;
};

}  // namespace ox::virt
