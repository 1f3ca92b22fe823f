/*
 * Sends each AP1302 property register one of two ways. A word outside the exposure-limit range
 * goes through the camera's native AP1302I2CRead or AP1302I2CWrite. A word inside it goes through
 * GenericI2CRead or GenericI2CWrite at the ISP's bus address, with a two-byte register address and
 * a big-endian value. Every path answers 0 or -1, whatever nonzero code the camera gave.
 */
#include "families/qbi/QBIRegisters.h"

#include <array>

#include "camera/OxOrvaneCamera.h"
#include "camera/isp/PropertyRegisters.h"
#include "common/ByteOrder.h"

namespace {

constexpr uint8_t kRegisterAddressLength = 2;

// The minimum (0x2024, 0x2026) and maximum (0x2028, 0x202A) exposure time.
bool IsExposureLimit(uint16_t reg) {
  // The range is inclusive, so an odd address between the limits, such as 0x2025, also takes the
  // tunnel.
  return reg >= 0x2024 && reg <= 0x202A;
}

}  // namespace

QBIRegisters::QBIRegisters(OxOrvaneCamera& camera, uint8_t ispAddress)
    : camera(camera), ispAddress(ispAddress) {}

const ox::isp::PropertyMap& QBIRegisters::Properties() const {
  return ox::isp::AP1302Properties();
}

int QBIRegisters::ReadWord(uint16_t reg, uint16_t& value) {
  if (!IsExposureLimit(reg)) return camera.AP1302I2CRead(reg, value) == 0 ? 0 : -1;
  std::array<uint8_t, 2> bytes{};
  // The two bytes arrive most significant first, so 0x01 0x2C gives 300.
  if (ReadTunnel(reg, bytes.size(), bytes.data()) != 0) return -1;
  value = ox::LoadBig16(bytes.data());
  return 0;
}

int QBIRegisters::WriteWord(uint16_t reg, uint16_t value) {
  if (IsExposureLimit(reg)) return WriteTunnel(reg, value);
  return camera.AP1302I2CWrite(reg, value) == 0 ? 0 : -1;
}

int QBIRegisters::ReadTunnel(uint16_t reg, uint16_t count, uint8_t* out) {
  return camera.GenericI2CRead(ispAddress, kRegisterAddressLength, reg, count, out) == 0 ? 0 : -1;
}

int QBIRegisters::WriteTunnel(uint16_t reg, uint16_t value) {
  std::array<uint8_t, 2> bytes{};
  ox::StoreBig16(bytes.data(), value);
  return camera.GenericI2CWrite(ispAddress, kRegisterAddressLength, reg, bytes.size(),
                                bytes.data()) == 0
             ? 0
             : -1;
}
