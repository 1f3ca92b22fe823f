// The AP1302 image signal processor of a module: a sparse 16-bit register
// map with the chip id, the eHDR settings and the sensor transfer engine
// that reaches the image sensor on the ISP's own bus.
#pragma once

#include <cstdint>
#include <map>

#include "virtual/modules/ImageSensor.h"

namespace ox::virt {

class Ap1302 {
 public:
  explicit Ap1302(const SensorSettings& sensor);

  uint16_t Read(uint16_t address) const;
  void Write(uint16_t address, uint16_t value);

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

  const std::map<uint16_t, uint16_t>& Registers() const { return registers; }
  const ImageSensor& Sensor() const { return sensor; }

  static constexpr uint16_t kChipId = 0x0265;

 private:
  void RunTransfer(uint16_t command);
  uint16_t Register(uint16_t address) const;

  ImageSensor sensor;
  std::map<uint16_t, uint16_t> registers;
  bool inReset = false;
  bool transferStuck = false;
};

}  // namespace ox::virt
