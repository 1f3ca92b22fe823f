/*
 * Checks that PropIdToV4L2Control turns each image property from 0 to 16 into its own fixed V4L2
 * control ID, and that values outside that span, such as 17 and -1, fall back to the brightness
 * control.
 */
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include "camera/OxGenericCamera.h"

namespace {

TEST(PropIdToV4L2ControlTest, EachPropertyHasItsControl) {
  const std::pair<int, uint32_t> cases[] = {
      {0, 0x00980900},  {1, 0x00980901},           {2, 0x00980903},           {3, 0x00980902},
      {4, 0x0098091B},  {5, 0x00980910},           {6, 0x0098092A},           {7, 0x0098091A},
      {8, 0x0098091C},  {9, 0x00980913},           {10, 0x009A0908},          {11, 0x009A0909},
      {12, 0x00980922}, {13, 0x009A090D},          {14, 0x009A0902},          {15, 0x009A0911},
      {16, 0x009A090A}, {17, V4L2_CID_BRIGHTNESS}, {-1, V4L2_CID_BRIGHTNESS},
  };
  // The property number is printed with each failure, so a wrong entry in the table can be found
  // by its number.
  for (const auto& [prop, control] : cases) {
    EXPECT_EQ(PropIdToV4L2Control(static_cast<OX_UVC_IMAGE_PROPERTIES>(prop)), control)
        << "property " << prop;
  }
}

}  // namespace
