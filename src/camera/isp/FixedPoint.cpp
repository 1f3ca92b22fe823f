#include "camera/isp/FixedPoint.h"

#include <cmath>

namespace ox::fixed {
namespace {

// Remainder that is never negative, as register arithmetic wants it.
long Wrap(long value, long modulus) {
  return ((value % modulus) + modulus) % modulus;
}

// Integer part (toward zero) and fraction scaled to `one`, packed with the
// integer part wrapped to `integerRange`.
template <typename Real>
long Pack(Real value, long integerRange, long one) {
  const Real whole = std::trunc(value);
  const long integer = static_cast<long>(whole);
  const long fraction = static_cast<long>(std::trunc((value - whole) * static_cast<Real>(one)));
  return Wrap(integer, integerRange) * one + fraction;
}

// The AP1302 refuses negative words: a value that lands on bit 15 is
// clamped to the largest positive one.
uint16_t Saturate(long word) {
  const auto bits = static_cast<uint16_t>(Wrap(word, 65536));
  return (bits & 0x8000) != 0 ? 0x7FFF : bits;
}

}  // namespace

uint16_t EncodeF412(double value, int offset) {
  return static_cast<uint16_t>(Wrap(Pack(value + offset, 16, 4096), 65536));
}

double DecodeF412(uint16_t word, int offset) {
  const long shifted = Wrap(static_cast<long>(word) - static_cast<long>(offset) * 4096, 65536);
  long integer = shifted >> 12;
  if (integer >= 8) integer -= 16;
  return static_cast<double>(integer) + static_cast<double>(shifted & 0xFFF) / 4096.0;
}

uint16_t EncodeU88(double value) {
  return static_cast<uint16_t>(Wrap(Pack(value, 256, 256), 65536));
}

double DecodeU88(uint16_t word) {
  return (word >> 8) + (word & 0xFF) / 256.0;
}

uint16_t EncodeB88(double value, int offset) {
  return EncodeU88(value + offset);
}

double DecodeB88(uint16_t word, int offset) {
  int high = word >> 8;
  if (high > 128) high -= 256;
  return high + (word & 0xFF) / 256.0 - offset;
}

uint16_t EncodeS88(double value) {
  return EncodeU88(value);
}

double DecodeS88(uint16_t word) {
  int high = word >> 8;
  if (word > 0x0FFF) high -= 256;
  return high + (word & 0xFF) / 256.0;
}

uint16_t EncodeA88(float value) {
  return Saturate(Pack(value, 256, 256));
}

int DecodeA88(uint16_t word) {
  const auto high = static_cast<int8_t>(word >> 8);
  return static_cast<int>(std::lround(high + (word & 0xFF) / 256.0));
}

uint16_t EncodeA412(float value) {
  return Saturate(Pack(value, 16, 4096));
}

float DecodeA412(uint16_t word) {
  float integer = static_cast<float>(word / 4096);
  if ((word & 0x8000) != 0) integer -= 16.0F;
  return integer + static_cast<float>(word % 4096) / 4096.0F;
}

}  // namespace ox::fixed
