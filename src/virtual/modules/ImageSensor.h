// The image sensor behind a module's ISP: 16-bit registers on the ISP's own
// sensor bus, a chip id and a customer id, and a unique fuse ID that reads
// out once the fuse block has been read into its registers.
#pragma once

#include <cstdint>
#include <map>

#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

class ImageSensor {
 public:
  explicit ImageSensor(const SensorSettings& settings);

  uint8_t Sid() const { return settings.sid; }
  uint16_t Read(uint16_t address) const;
  void Write(uint16_t address, uint16_t value);

  bool Standby() const { return standby; }
  void Wake() { standby = false; }
  void PowerUp();
  // Back to a saved state (registers written, standby).
  void Restore(const std::map<uint16_t, uint16_t>& saved, bool asleep);

  // Everything written to the sensor since power-up, for tests.
  const std::map<uint16_t, uint16_t>& Registers() const { return registers; }

  static constexpr uint16_t kChipIdRegister = 0x3000;
  static constexpr uint16_t kCustomerIdRegister = 0x31FE;

 private:
  uint16_t FuseBase() const;
  bool FuseReadable() const;

  SensorSettings settings;
  std::map<uint16_t, uint16_t> registers;
  bool standby = false;
};

}  // namespace ox::virt
