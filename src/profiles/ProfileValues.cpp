/*
 * Scaled rounds to hundredths and then truncates: 2.19995 at scale 10 gives 220 hundredths, so 22.
 * SignedU88(0xFF80) gives -1 + 128/256 = -0.5.
 */
#include "profiles/ProfileValues.h"

#include <cmath>

namespace ox::profiles {

int Scaled(double value, int scale) {
  const long long hundredths = std::llround(value * 100.0);
  return static_cast<int>(hundredths * scale / 100);
}

double SignedU88(uint16_t word) {
  return static_cast<int8_t>(word >> 8) + (word & 0xFF) / 256.0;
}

}  // namespace ox::profiles
