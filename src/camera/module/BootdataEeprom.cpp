/*
 * Moves boot-data bytes through the camera's generic I2C calls with two-byte register addresses.
 * Each range is cut into pieces that stay inside one 64 KiB half and fit a 16-bit length.
 */
#include "camera/module/BootdataEeprom.h"

#include <algorithm>

#include "camera/OxOrvaneCamera.h"

namespace {

constexpr uint32_t kMaxTransfer = 0xFFFF;

}  // namespace

BootdataEeprom::BootdataEeprom(OxOrvaneCamera& camera, uint8_t address)
    : camera(&camera), address(address) {}

bool BootdataEeprom::Holds(uint64_t offset, uint64_t length) {
  // Compared without adding offset and length, so no sum can overflow; a zero length at offset
  // kSize passes.
  return offset <= kSize && length <= kSize - offset;
}

template <typename Transfer>
int BootdataEeprom::EachHalf(uint32_t offset, uint32_t length, Transfer transfer) {
  if (!Holds(offset, length)) return -1;
  uint32_t done = 0;
  while (done < length) {
    const uint32_t at = offset + done;
    // A transfer's length is 16 bits; a half is one more than that holds.
    const uint32_t piece = std::min({length - done, kHalfSize - at % kHalfSize, kMaxTransfer});
    // Offset 0xFFF0 with length 0x20 becomes 0x10 bytes at `address`, register 0xFFF0, then 0x10
    // bytes at address + 1, register 0. A zero length sends nothing and returns 0.
    const auto device = static_cast<uint8_t>(address + at / kHalfSize);
    if (transfer(device, at % kHalfSize, static_cast<uint16_t>(piece), done) != 0) return -1;
    done += piece;
  }
  return 0;
}

int BootdataEeprom::Read(uint32_t offset, uint32_t length, uint8_t* out) {
  return EachHalf(offset, length, [&](uint8_t device, uint32_t reg, uint16_t piece, uint32_t done) {
    return camera->GenericI2CRead(device, 2, reg, piece, out + done);
  });
}

int BootdataEeprom::Write(uint32_t offset, uint32_t length, const uint8_t* data) {
  return EachHalf(offset, length, [&](uint8_t device, uint32_t reg, uint16_t piece, uint32_t done) {
    return camera->GenericI2CWrite(device, 2, reg, piece, data + done);
  });
}
