/*
 * Sign-extends raw IMU counts and scales them by full scale.
 */
#include "camera/module/ImuSamples.h"

int32_t FixSign(int32_t value, int bits) {
  const int64_t full = int64_t{1} << bits;
  // With 16 bits, 0xFFFF becomes -1.
  return value >= (full >> 1) ? static_cast<int32_t>(value - full) : value;
}

float Lsb2Mg(int32_t raw, int32_t range) {
  return static_cast<float>(raw) * static_cast<float>(range) * 0.0305F;
}
