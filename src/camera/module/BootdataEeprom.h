// The 128 KiB serial EEPROM that holds a QBI camera's ISP boot data, on the
// bridge's I2C bus. It answers at two consecutive addresses, one for each
// 64 KiB half, and takes two-byte register addresses within a half: byte
// offset o lies at `address` + (o >> 16), register o & 0xFFFF.
#pragma once

#include <cstdint>

class OxOrvaneCamera;

class BootdataEeprom {
 public:
  static constexpr uint32_t kSize = 0x20000;
  static constexpr uint32_t kHalfSize = 0x10000;

  // `address`: the 7-bit address of the lower half.
  BootdataEeprom(OxOrvaneCamera& camera, uint8_t address);

  // Whether `length` bytes from `offset` lie inside the EEPROM.
  static bool Holds(uint64_t offset, uint64_t length);
  // A range that crosses into the upper half is split there: each half
  // wraps around within itself, so one transfer across would reach the
  // start of the lower half. -1 when a transfer fails or the range does not
  // lie inside the EEPROM.
  int Read(uint32_t offset, uint32_t length, uint8_t* out);
  int Write(uint32_t offset, uint32_t length, const uint8_t* data);

 private:
  template <typename Transfer>
  int EachHalf(uint32_t offset, uint32_t length, Transfer transfer);

  OxOrvaneCamera* camera;
  uint8_t address;
};
