#include "families/qbi/OxQBICamera.h"

#include <array>

#include "common/ByteOrder.h"

namespace {

constexpr uint8_t kISPAddress = 0x3D;
constexpr uint8_t kBootdataAddress = 0x54;

// One native AP1302 register access: 1 for a read, 0 for a write, then the
// register and the value, both big-endian (the value 0 in a read request,
// the register's value in the reply).
constexpr uint8_t kNativeSelector = 5;
constexpr size_t kNativePayload = 5;
constexpr uint8_t kNativeRead = 1;
constexpr uint8_t kNativeWrite = 0;

std::array<uint8_t, kNativePayload> NativeRequest(uint8_t direction, uint16_t reg, uint16_t value) {
  std::array<uint8_t, kNativePayload> payload{direction};
  ox::StoreBig16(payload.data() + 1, reg);
  ox::StoreBig16(payload.data() + 3, value);
  return payload;
}

}  // namespace

OxQBICamera::OxQBICamera(const cameraInfo& info)
    : EHDRCamera(info, EHDRRegisters::WeightRefusal::Spaced, EHDRRegisters::ModeGate::EHDRProducts),
      registers(*this, kISPAddress),
      profileConfig(*this),
      firmwareUpgrade(*this, kBootdataAddress),
      ospProfile(*this, kBootdataAddress) {
  ispAddress = kISPAddress;
  bootdataAddress = kBootdataAddress;
  bootdataRegister = 0x0000;
  defaultFlip = 0;
}

int OxQBICamera::AP1302I2CRead(uint16_t reg, uint16_t& value) {
  auto payload = NativeRequest(kNativeRead, reg, 0);
  if (SetExtensionUnit(kNativeSelector, payload.data(), payload.size()) != 0 ||
      GetExtensionUnit(kNativeSelector, payload.data(), payload.size()) != 0) {
    return -1;
  }
  value = ox::LoadBig16(payload.data() + 3);
  return 0;
}

int OxQBICamera::AP1302I2CWrite(uint16_t reg, uint16_t value) {
  auto payload = NativeRequest(kNativeWrite, reg, value);
  return SetExtensionUnit(kNativeSelector, payload.data(), payload.size());
}
