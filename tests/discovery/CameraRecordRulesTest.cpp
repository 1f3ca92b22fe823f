// The rules that turn a camera record into what the user sees: its display
// string and its product family.
#include <gtest/gtest.h>

#include "discovery/OxCameraManagerLinux.h"
#include "discovery/PlatformCameraListLinux.h"

namespace {

// A USB record always at /dev/video2; the product id defaults to 0x1234, which none of the cases
// below treat specially.
cameraInfo UsbRecord(const std::string& name, const std::string& serial,
                     OX_CAMERA_PRODUCT_TYPE type, uint16_t productId = 0x1234) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_USB;
  record.productType = type;
  record.deviceName = name;
  record.devicePath = "/dev/video2";
  record.serialNumber = serial;
  record.productId = productId;
  return record;
}

struct DisplayCase {
  const char* why;
  cameraInfo record;
  std::string shown;
};

// The serial form is "name-<last five characters> (path)": "ABC123456" gives "-23456". It needs at
// least five ASCII letters or digits and a type other than GENERIC; UNKNOWN still gets it, while
// product ids 0x00E1 and 0x9708 do not.
TEST(DisplayStringTest, SerialFormOnlyForMakerCamerasWithPlainSerials) {
  const DisplayCase cases[] = {
      {"maker camera", UsbRecord("QBS camera", "ABC123456", OX_CAMERA_PRODUCT_S),
       "QBS camera-23456 (/dev/video2)"},
      {"hyphen in serial", UsbRecord("QBS camera", "AB-123456", OX_CAMERA_PRODUCT_S),
       "QBS camera (/dev/video2)"},
      {"five characters", UsbRecord("QBI camera", "A1B2C", OX_CAMERA_PRODUCT_I),
       "QBI camera-A1B2C (/dev/video2)"},
      {"four characters", UsbRecord("QBI camera", "A1B2", OX_CAMERA_PRODUCT_I),
       "QBI camera (/dev/video2)"},
      {"no serial", UsbRecord("QBM camera", "", OX_CAMERA_PRODUCT_M), "QBM camera (/dev/video2)"},
      {"space in serial", UsbRecord("QBM camera", "ABC 12345", OX_CAMERA_PRODUCT_M),
       "QBM camera (/dev/video2)"},
      {"non-ASCII letter", UsbRecord("QBM camera", "ABC12\xC3\xA9", OX_CAMERA_PRODUCT_M),
       "QBM camera (/dev/video2)"},
      {"generic webcam", UsbRecord("HD Webcam", "ABC123456", OX_CAMERA_PRODUCT_GENERIC),
       "HD Webcam (/dev/video2)"},
      {"cleared product type", UsbRecord("Cam", "ABC123456", OX_CAMERA_PRODUCT_UNKNOWN),
       "Cam-23456 (/dev/video2)"},
      {"product id 0x00E1", UsbRecord("QBS camera", "ABC123456", OX_CAMERA_PRODUCT_S, 0x00E1),
       "QBS camera (/dev/video2)"},
      {"product id 0x9708", UsbRecord("QBS camera", "ABC123456", OX_CAMERA_PRODUCT_S, 0x9708),
       "QBS camera (/dev/video2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OxCameraManagerLinux::DisplayString(c.record), c.shown) << c.why;
  }
}

struct ProductCase {
  std::string name;
  OX_CAMERA_PRODUCT_TYPE type;
};

// Only the "products" values of the QBS, QBI and QBM sections are matched, as case-sensitive parts
// of the device name; "Orvane S" matches inside "My Orvane S 2", and the empty value matches
// nothing.
TEST(ProductTypeTest, NameFragmentsOfTheFamilySections) {
  const OxConfigMap config{
      {"QBS", {{"products", {"QBS", "", "Orvane S"}}}},
      {"QBI", {{"products", {"QBI"}}, {"notes", {"HD"}}}},
      {"QBM", {{"products", {"QBM"}}}},
      {"ZEPS", {{"products", {"Webcam"}}}},
  };
  const ProductCase cases[] = {
      {"QBS camera", OX_CAMERA_PRODUCT_S},       {"My Orvane S 2", OX_CAMERA_PRODUCT_S},
      {"QBI camera", OX_CAMERA_PRODUCT_I},       {"QBM camera", OX_CAMERA_PRODUCT_M},
      {"qbs camera", OX_CAMERA_PRODUCT_GENERIC},  // case matters
      {"HD Webcam", OX_CAMERA_PRODUCT_GENERIC},   // other keys and sections do not count
      {"", OX_CAMERA_PRODUCT_GENERIC},            // an empty fragment matches nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlatformCameraListLinux::GetProductTypeByDeviceName(c.name, config), c.type)
        << c.name;
  }
  // With an empty map no family matches, so the type is GENERIC.
  EXPECT_EQ(PlatformCameraListLinux::GetProductTypeByDeviceName("QBS camera", {}),
            OX_CAMERA_PRODUCT_GENERIC);
}

}  // namespace
