// The inertial measurement unit of a QBM module: an accelerometer (+-8 g),
// a gyroscope (+-2000 dps), a temperature sensor, a 25 us sensor clock and a
// small processing unit. It answers on the module's I2C bus at 0x6A (its own
// identification and output registers); the module controller mirrors it
// in its 0x5000 block.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "virtual/modules/I2cBus.h"
#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

// What the IMU measures at one moment.
struct MotionSample {
  std::array<int16_t, 3> acceleration{};  // X, Y, Z in 0.244 mg steps
  std::array<int16_t, 3> rotation{};      // X, Y, Z in 70 mdps steps
  int16_t temperature = 0;                // (T - 25 degC) x 256
  uint32_t sensorTime = 0;                // 25 us ticks since it was enabled
};

class Imu : public I2cTarget {
 public:
  static constexpr uint8_t kAddress = 0x6A;
  static constexpr uint8_t kIdRegister = 0x0F;
  static constexpr uint8_t kId = 0x22;

  explicit Imu(ModuleClock clock);

  bool Transfer(std::vector<I2cMessage>& messages) override;

  // Control word from the module controller: 0x0001 or 0x0008 start it in
  // mode 1 or 2, 0x0000 stops it.
  void Control(uint16_t word);
  // Status word: the control word in the low byte, 0x08 in the high byte
  // once the IMU is running.
  uint16_t Status() const;
  uint16_t ControlWord() const;
  // Self-test selection: bits 1..0 accelerometer (1 positive, 2 negative),
  // bits 3..2 gyroscope (1 positive, 3 negative).
  void SetSelfTest(uint8_t bits);
  uint8_t SelfTest() const;

  // Current outputs; all zero while the IMU is stopped.
  MotionSample Sample() const;
  // Processing-unit output: seven little-endian 32-bit words (sample
  // counter, acceleration X/Y/Z in mg, rotation X/Y/Z in mdps).
  std::array<uint8_t, 28> ProcessingUnit() const;

  void PowerUp();

 private:
  bool Running(std::chrono::nanoseconds now) const;
  MotionSample SampleAt(std::chrono::nanoseconds now) const;
  std::vector<uint8_t> OwnRegisters() const;

  ModuleClock clock;
  mutable std::mutex mutex;
  uint16_t control = 0;
  uint8_t selfTest = 0;
  std::chrono::nanoseconds enabledAt{0};
  uint8_t pointer = 0;
};

}  // namespace ox::virt
