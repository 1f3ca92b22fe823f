// The fixed-point encodings of the maker's module controllers and of the
// AP1302, one function pair each. The ISP families reach their properties
// through these so that every family agrees on the bits.
#pragma once

#include <cstdint>

namespace ox::fixed {

// F4.12 of the module controller: a 4-bit integer part and a 12-bit
// fraction, stored with `offset` added so that the register never goes
// negative over the property's range.
uint16_t EncodeF412(double value, int offset);
double DecodeF412(uint16_t word, int offset);

// U8.8: 8-bit integer part, 8-bit fraction.
uint16_t EncodeU88(double value);
double DecodeU88(uint16_t word);

// B8.8 (backlight compensation): U8.8 with `offset` added; a high byte
// above 128 reads as negative.
uint16_t EncodeB88(double value, int offset);
double DecodeB88(uint16_t word, int offset);

// S8.8 of the AP1302 (backlight compensation): two's complement on write;
// on read the high byte counts as negative once the word is above 0x0FFF,
// the largest the ISP's positive range reaches.
uint16_t EncodeS88(double value);
double DecodeS88(uint16_t word);

// A8.8 of the AP1302 (eHDR ratios): words with bit 15 set saturate to
// 0x7FFF; the value read back is rounded to the nearest integer.
uint16_t EncodeA88(float value);
int DecodeA88(uint16_t word);

// A4.12 of the AP1302 (eHDR tone mapping): words with bit 15 set saturate
// to 0x7FFF.
uint16_t EncodeA412(float value);
float DecodeA412(uint16_t word);

}  // namespace ox::fixed
