/*
 * Talks to the module controller through the camera's generic I2C calls with two-byte register
 * addresses, packing each word big-endian. The inherited long and bit accesses reach the bus
 * through ReadWord and WriteWord here. Each getter reads fixed registers of the 0x3100 block,
 * returns 0 or -1, and sets its output only on success. Both resets first require a streaming
 * sensor. They then set one bit by read-modify-write, leaving the other bits of the register as
 * they were.
 */
#include "camera/module/ModuleController.h"

#include <array>

#include "camera/OxOrvaneCamera.h"
#include "camera/isp/PropertyRegisters.h"
#include "camera/module/SensorCounters.h"
#include "common/ByteOrder.h"
#include "log/OxLogger.h"

namespace {

constexpr uint8_t kRegisterAddressLength = 2;

// Sensor state registers of the module controller.
constexpr uint16_t kThroughPut = 0x3108;
constexpr uint16_t kCurrentExposure = 0x312A;  // high word; low word at 0x312C
constexpr uint16_t kCurrentGain = 0x312E;
constexpr uint16_t kWorkMode = 0x3176;
constexpr uint16_t kTimestamp = 0x3186;  // 8 bytes: seconds, then a 32-bit fraction
constexpr uint16_t kFrameCount = 0x318E;

constexpr uint16_t kTimestampResetBit = 0x0100;
constexpr uint16_t kFrameCountResetBit = 0x0200;

}  // namespace

ModuleController::ModuleController(OxOrvaneCamera& camera, uint8_t address)
    : camera(camera), address(address) {}

int ModuleController::ReadBytes(uint16_t reg, uint16_t count, uint8_t* out) {
  // Any nonzero status from the camera is reported as -1.
  return camera.GenericI2CRead(address, kRegisterAddressLength, reg, count, out) == 0 ? 0 : -1;
}

int ModuleController::ReadWord(uint16_t reg, uint16_t& value) {
  std::array<uint8_t, 2> bytes{};
  // Bytes 0x12, 0x34 give the word 0x1234.
  if (ReadBytes(reg, bytes.size(), bytes.data()) != 0) return -1;
  value = ox::LoadBig16(bytes.data());
  return 0;
}

int ModuleController::WriteWord(uint16_t reg, uint16_t value) {
  std::array<uint8_t, 2> bytes{};
  ox::StoreBig16(bytes.data(), value);
  return camera.GenericI2CWrite(address, kRegisterAddressLength, reg, bytes.size(), bytes.data()) ==
                 0
             ? 0
             : -1;
}

const ox::isp::PropertyMap& ModuleController::Properties() const {
  return ox::isp::ModuleControllerProperties();
}

int ModuleController::GetCurrentGain(uint8_t& gain) {
  uint16_t word = 0;
  if (ReadWord(kCurrentGain, word) != 0) return -1;
  const auto low = static_cast<uint8_t>(word & 0xFF);
  // Only the low byte carries the gain; a zero there is reported as 1.
  gain = low == 0 ? 1 : low;
  return 0;
}

int ModuleController::GetCurrentExposure(uint32_t& exposure) {
  return ReadLong(kCurrentExposure, exposure);
}

int ModuleController::GetThroughPut(uint16_t& value) {
  return ReadWord(kThroughPut, value);
}

int ModuleController::SetThroughPut(uint16_t value) {
  return WriteWord(kThroughPut, value);
}

int ModuleController::GetSensorWorkMode(OX_SENSOR_MODE& mode) {
  uint16_t word = 0;
  if (ReadWord(kWorkMode, word) != 0) return -1;
  // Any nonzero high byte means active; the low byte plays no part.
  mode = (word >> 8) != 0 ? OX_SENSOR_MODE_ACTIVE : OX_SENSOR_MODE_STANDBY;
  return 0;
}

int ModuleController::GetTimestamp(float& seconds) {
  std::array<uint8_t, 8> bytes{};
  if (ReadBytes(kTimestamp, bytes.size(), bytes.data()) != 0) return -1;
  seconds = ox::camera::TimestampSeconds(bytes.data());
  return 0;
}

int ModuleController::GetFrameCount(uint8_t& count) {
  uint16_t word = 0;
  if (ReadWord(kFrameCount, word) != 0) return -1;
  // The count is the high byte of the word, so it wraps after 255.
  count = static_cast<uint8_t>(word >> 8);
  return 0;
}

int ModuleController::ResetTimestamp() {
  if (ox::camera::RequireStreaming(camera, OX_CALL_SITE, "Timestamp") != 0) return -1;
  return SetBits(kTimestampControl, kTimestampResetBit);
}

int ModuleController::ResetFrameCount(uint16_t frameCountResetRegister) {
  if (ox::camera::RequireStreaming(camera, OX_CALL_SITE, "Frame Count") != 0) return -1;
  return SetBits(frameCountResetRegister, kFrameCountResetBit);
}
