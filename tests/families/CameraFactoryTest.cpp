// The class each discovered record becomes.
#include "families/CameraFactory.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the record's interface and product type, and the class CameraClassFor must
// pick for that pair.
struct ClassCase {
  OX_CAMERA_INTERFACE_TYPE interface;
  OX_CAMERA_PRODUCT_TYPE product;
  ox::families::CameraClass cameraClass;
};

TEST(CameraClassTest, ChosenByInterfaceAndProductType) {
  using Class = ox::families::CameraClass;
  const ClassCase cases[] = {
      {OX_CAMERA_INTERFACE_MIPI, OX_CAMERA_PRODUCT_S, Class::ZEPS},
      {OX_CAMERA_INTERFACE_MIPI, OX_CAMERA_PRODUCT_M, Class::ZEPS},
      {OX_CAMERA_INTERFACE_MIPI, OX_CAMERA_PRODUCT_I, Class::Generic},
      {OX_CAMERA_INTERFACE_MIPI, OX_CAMERA_PRODUCT_GENERIC, Class::Generic},
      {OX_CAMERA_INTERFACE_USB, OX_CAMERA_PRODUCT_S, Class::QBS},
      {OX_CAMERA_INTERFACE_USB, OX_CAMERA_PRODUCT_M, Class::QBS},
      {OX_CAMERA_INTERFACE_USB, OX_CAMERA_PRODUCT_I, Class::QBI},
      {OX_CAMERA_INTERFACE_USB, OX_CAMERA_PRODUCT_GENERIC, Class::Generic},
      {OX_CAMERA_INTERFACE_USB, OX_CAMERA_PRODUCT_UNKNOWN, Class::Generic},
  };
  for (const auto& c : cases) {
    // Only the two type fields are set; the rest of the record keeps its default values.
    cameraInfo record;
    record.interfaceType = c.interface;
    record.productType = c.product;
    EXPECT_EQ(ox::families::CameraClassFor(record), c.cameraClass)
        << "interface " << c.interface << ", product " << c.product;
  }
}

}  // namespace
