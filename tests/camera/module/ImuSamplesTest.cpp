/*
 * Checks FixSign, which reads a value of a given bit width as two's complement, and Lsb2Mg, which
 * scales a signed count by a range.
 */
#include "camera/module/ImuSamples.h"

#include <gtest/gtest.h>

namespace {

TEST(ImuSamples, FixSignTurnsTheUpperHalfNegative) {
  EXPECT_EQ(FixSign(0xFFFF, 16), -1);
  EXPECT_EQ(FixSign(0x8000, 16), -32768);
  EXPECT_EQ(FixSign(0x7FFF, 16), 32767);
  // 0x20 is the sign bit of a 6-bit value, so it reads as -32.
  EXPECT_EQ(FixSign(0x20, 6), -32);
}

TEST(ImuSamples, Lsb2MgScalesByRange) {
  EXPECT_FLOAT_EQ(Lsb2Mg(FixSign(0xFFFF, 16), 8), -0.244F);
  EXPECT_FLOAT_EQ(Lsb2Mg(1000, 2000) / 1000, 61.0F);
}

}  // namespace
