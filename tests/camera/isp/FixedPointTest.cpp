// The register encodings of the ISP families, on the values the modules'
// documentation gives and on the edges where bits wrap or saturate.
#include "camera/isp/FixedPoint.h"

#include <gtest/gtest.h>

namespace {

using namespace ox::fixed;

struct F412Case {
  double value;
  int offset;
  uint16_t word;
};

TEST(FixedPoint, F412WithOffsetWritesAndReadsBack) {
  const F412Case cases[] = {
      {0.5, 1, 0x1800},   // brightness
      {1.0, 1, 0x2000},   // brightness at its top
      {-0.5, 1, 0x0800},  // brightness below zero
      {2.2, 0, 0x2333},   // gamma: 2 x 4096 + truncate(0.2 x 4096)
      {4.0, 5, 0x9000},   // contrast
      {-5.0, 5, 0x0000},  // contrast at its bottom
      {-2.0, 2, 0x0000},  // denoise, sharpness
      {7.9, 0, 0x7E66},   // gamma at its top
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeF412(c.value, c.offset), c.word) << c.value;
    EXPECT_NEAR(DecodeF412(c.word, c.offset), c.value, 1.0 / 4096) << c.value;
  }
}

TEST(FixedPoint, F412ReadsTopBitsAsSignedAfterRemovingTheOffset) {
  // 0x0000 - 5 x 4096 wraps to 0xB000: integer part -5.
  EXPECT_EQ(DecodeF412(0x0000, 5), -5.0);
  EXPECT_EQ(DecodeF412(0xF800, 0), -0.5);
  EXPECT_EQ(DecodeF412(0x7FFF, 0), 7.0 + 4095.0 / 4096);
}

TEST(FixedPoint, U88AndB88) {
  EXPECT_EQ(EncodeU88(1.5), 0x0180);  // digital zoom
  EXPECT_EQ(EncodeU88(8.0), 0x0800);
  EXPECT_EQ(DecodeU88(0x0180), 1.5);
  EXPECT_EQ(EncodeB88(-15, 15), 0x0000);  // backlight compensation
  EXPECT_EQ(EncodeB88(0, 15), 0x0F00);
  EXPECT_EQ(EncodeB88(15, 15), 0x1E00);
  EXPECT_EQ(DecodeB88(0x0F00, 15), 0.0);
  EXPECT_EQ(DecodeB88(0x1E80, 15), 15.5);
  // A high byte above 128 is negative.
  EXPECT_EQ(DecodeB88(0x8100, 0), -127.0);
  EXPECT_EQ(DecodeB88(0x8000, 0), 128.0);
}

TEST(FixedPoint, S88IsNegativeAboveTheISPsPositiveRange) {
  EXPECT_EQ(EncodeS88(-1.5), 0xFE80);  // backlight compensation on the AP1302
  EXPECT_EQ(EncodeS88(-15), 0xF100);
  EXPECT_EQ(EncodeS88(15), 0x0F00);
  EXPECT_EQ(DecodeS88(0xFE80), -1.5);
  EXPECT_EQ(DecodeS88(0x0F00), 15.0);
  EXPECT_EQ(DecodeS88(0x0FFF), 15.0 + 255.0 / 256);
  EXPECT_EQ(DecodeS88(0x1000), -240.0);
}

TEST(FixedPoint, AP1302WordsSaturateInsteadOfTurningNegative) {
  EXPECT_EQ(EncodeA88(12), 0x0C00);
  EXPECT_EQ(EncodeA88(127.5F), 0x7F80);
  EXPECT_EQ(EncodeA88(128), 0x7FFF);  // 0x8000 would be negative
  EXPECT_EQ(EncodeA412(1.0F), 0x1000);
  EXPECT_EQ(EncodeA412(7.5F), 0x7800);
  EXPECT_EQ(EncodeA412(8.0F), 0x7FFF);
}

TEST(FixedPoint, AP1302WordsReadBack) {
  EXPECT_EQ(DecodeA88(0x0C00), 12);
  EXPECT_EQ(DecodeA88(0x7FFF), 128);  // 127.996 rounds to 128
  EXPECT_EQ(DecodeA88(0x1080), 17);   // 16.5: halves away from zero
  EXPECT_EQ(DecodeA88(0xFF80), -1);   // -1 + 0.5 = -0.5 -> -1
  EXPECT_FLOAT_EQ(DecodeA412(0x1000), 1.0F);
  EXPECT_FLOAT_EQ(DecodeA412(0x7FFF), 7.0F + 4095.0F / 4096.0F);
  EXPECT_FLOAT_EQ(DecodeA412(0xF000), -1.0F);
}

}  // namespace
