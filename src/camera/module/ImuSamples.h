// Conversions of raw IMU samples, shared by the QBM and ZEPM families.
#pragma once

#include <cstdint>

// Two's-complement value of the low `bits` bits of `value`.
int32_t FixSign(int32_t value, int bits);

// Accelerometer counts to milli-g for a full-scale `range` in g (the same
// factor serves the gyroscope with its range in degrees per second).
float Lsb2Mg(int32_t raw, int32_t range);
