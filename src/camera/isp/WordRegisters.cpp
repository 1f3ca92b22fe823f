/*
 * Builds 32-bit accesses and read-modify-write on the two word accessors a subclass supplies, and
 * maps the ValueTransport value calls onto them by width.
 */
#include "camera/isp/WordRegisters.h"

namespace ox::isp {

int WordRegisters::ReadLong(uint16_t reg, uint32_t& value) {
  uint16_t high = 0;
  uint16_t low = 0;
  // The low word is read only after the high word succeeds. For example, high 0x0012 and low
  // 0x3456 give 0x00123456.
  if (ReadWord(reg, high) != 0 || ReadWord(reg + 2, low) != 0) return -1;
  value = static_cast<uint32_t>(high) << 16 | low;
  return 0;
}

int WordRegisters::WriteLong(uint16_t reg, uint32_t value) {
  const int high = WriteWord(reg, static_cast<uint16_t>(value >> 16));
  const int low = WriteWord(reg + 2, static_cast<uint16_t>(value & 0xFFFF));
  return high == 0 && low == 0 ? 0 : -1;
}

int WordRegisters::SetBits(uint16_t reg, uint16_t bits) {
  uint16_t word = 0;
  if (ReadWord(reg, word) != 0) return -1;
  return WriteWord(reg, word | bits);
}

int WordRegisters::ReadValue(uint32_t reg, ValueWidth width, uint32_t& raw) {
  // Keys here are 16-bit register addresses, so any upper bits of the key are dropped.
  const auto address = static_cast<uint16_t>(reg);
  if (width == ValueWidth::Bits32) return ReadLong(address, raw);
  uint16_t word = 0;
  if (ReadWord(address, word) != 0) return -1;
  raw = word;
  return 0;
}

int WordRegisters::WriteValue(uint32_t reg, ValueWidth width, uint32_t raw) {
  const auto address = static_cast<uint16_t>(reg);
  if (width == ValueWidth::Bits32) return WriteLong(address, raw);
  return WriteWord(address, static_cast<uint16_t>(raw));
}

}  // namespace ox::isp
