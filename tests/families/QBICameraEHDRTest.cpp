// Which QBI products offer which eHDR settings, decided from the camera
// record alone, before any register is asked: the mode and the numbers of
// exposures only on the 0821 and 0822 products, the ratios and the tone
// mapping on every product whose sensor has eHDR.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <string>

#include "families/qbi/OxQBICamera.h"
#include "support/LogCapture.h"

namespace {

cameraInfo QbiRecord(uint16_t productId) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_USB;
  record.productType = OX_CAMERA_PRODUCT_I;
  record.deviceName = "QBI camera";
  record.vendorId = 0x2b03;
  record.productId = productId;
  return record;
}

TEST(QBICameraEHDR, ModeAndNumbersOnlyOnTheEHDRProducts) {
  struct Case {
    uint16_t productId;
    bool modeOffered;
    bool ratiosOffered;
  };
  // 0x576e has an eHDR sensor but is not one of the two products; 0x0c21
  // has none.
  for (const Case& c : {Case{0x0821, true, true}, Case{0x0822, true, true},
                        Case{0x576e, false, true}, Case{0x0c21, false, false}}) {
    OxQBICamera camera(QbiRecord(c.productId));
    LogCapture log;
    // The camera is not open: an offered setting fails only at the device.
    EXPECT_EQ(camera.SeteHDRMode(1), -1);
    EXPECT_EQ(camera.SeteHDRMinimum(2), -1);
    EXPECT_EQ(log.Contains("eHDR Mode is not supported on this device."), !c.modeOffered)
        << c.productId << log.Text();
    EXPECT_EQ(log.Contains("eHDR Min Number is not supported on this device."), !c.modeOffered)
        << c.productId;
    EXPECT_EQ(camera.SeteHDRRatioMin(12), -1);
    EXPECT_EQ(log.Contains("eHDR Ratio Min is not supported on this device."), !c.ratiosOffered)
        << c.productId;
  }
}

}  // namespace
