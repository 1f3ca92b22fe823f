// A register file of 16-bit words, as the maker's ISPs and module
// controllers keep it: a 32-bit value takes two registers, high word
// first. The family says how one word is read and written; the wider
// accesses and the property values are built on that here.
#pragma once

#include <cstdint>

#include "camera/isp/ValueTransport.h"

namespace ox::isp {

class WordRegisters : public ValueTransport {
 public:
  virtual int ReadWord(uint16_t reg, uint16_t& value) = 0;
  virtual int WriteWord(uint16_t reg, uint16_t value) = 0;

  // A 32-bit value kept as a high word at `reg` and a low word at reg + 2.
  int ReadLong(uint16_t reg, uint32_t& value);
  // Writes both halves, the second even when the first failed; -1 when
  // either failed.
  int WriteLong(uint16_t reg, uint32_t value);
  // Reads `reg`, sets `bits` and writes the word back.
  int SetBits(uint16_t reg, uint16_t bits);

  // A 16-bit value is one register, a 32-bit value two.
  int ReadValue(uint32_t reg, ValueWidth width, uint32_t& raw) override;
  int WriteValue(uint32_t reg, ValueWidth width, uint32_t raw) override;
};

}  // namespace ox::isp
