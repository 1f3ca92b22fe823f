// The readings of register words that the stored profile and the decoded
// sensor configuration share, into the public integers of the properties.
#pragma once

#include <cstdint>

namespace ox::profiles {

// A real property value as its public integer (`scale` 10 for tenths): the
// value is first rounded to hundredths, halves away from zero, so that a
// word written for a value reads back as that value although the encoding
// truncated a fraction (2.2 written as 0x2333 reads as 2.19995).
int Scaled(double value, int scale);

// Signed 8.8: the high byte is a two's-complement integer part.
double SignedU88(uint16_t word);

}  // namespace ox::profiles
