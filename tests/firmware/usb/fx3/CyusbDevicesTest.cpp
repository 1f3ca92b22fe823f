// The access layer's descriptor, configuration and transfer calls on the
// virtual board's boot devices, which answer the standard requests of
// endpoint 0 and have no other endpoint.
#include <gtest/gtest.h>
#include <libusb.h>
#include <orvanesdk/OxCyusb.h>

#include <memory>
#include <string>

#include "../UsbBootBoard.h"

namespace {

// This deleter makes Config release descriptors through cyusb_free_config_descriptor.
struct ConfigFree {
  void operator()(libusb_config_descriptor* config) const { cyusb_free_config_descriptor(config); }
};
using Config = std::unique_ptr<libusb_config_descriptor, ConfigFree>;

// The board's QBS camera in boot mode, its ROM bootloader opened.
class BootDeviceCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The member board is built before SetUp runs, so the camera is already in boot mode. The
    // result counts the devices found, and exactly one is expected.
    ASSERT_EQ(cyusb_open(0x04B4, 0x00F3), 1);
    handle = cyusb_gethandle(0);
    ASSERT_NE(handle, nullptr);
  }
  void TearDown() override { cyusb_close(); }

  Config ActiveConfig(int expected = 0) {
    libusb_config_descriptor* config = nullptr;
    EXPECT_EQ(cyusb_get_active_config_descriptor(handle, &config), expected);
    return Config(config);
  }

  UsbBootBoard board;
  cyusb_handle* handle = nullptr;
};

TEST_F(BootDeviceCalls, DescriptorsNameTheBootDevice) {
  libusb_device_descriptor device{};
  ASSERT_EQ(cyusb_get_device_descriptor(handle, &device), 0);
  EXPECT_EQ(device.idVendor, 0x04B4);
  EXPECT_EQ(device.idProduct, 0x00F3);
  EXPECT_EQ(device.bNumConfigurations, 1);

  unsigned char name[64];
  // The result is the length without the NUL. A 4-byte buffer gets 3 characters plus the
  // terminator.
  ASSERT_EQ(cyusb_get_string_descriptor_ascii(handle, device.iProduct, name, sizeof name), 18);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), "FX3 ROM bootloader");
  unsigned char cut[4];
  ASSERT_EQ(cyusb_get_string_descriptor_ascii(handle, device.iProduct, cut, sizeof cut), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cut)), "FX3") << "cut short and terminated";
  // The device stalls on a string index it does not have.
  EXPECT_EQ(cyusb_get_string_descriptor_ascii(handle, 7, name, sizeof name), LIBUSB_ERROR_PIPE);

  Config config = ActiveConfig();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->bConfigurationValue, 1);
  ASSERT_EQ(config->bNumInterfaces, 1);
  ASSERT_EQ(config->interface[0].num_altsetting, 1);
  EXPECT_EQ(config->interface[0].altsetting[0].bInterfaceClass, LIBUSB_CLASS_VENDOR_SPEC);
  EXPECT_EQ(config->interface[0].altsetting[0].bNumEndpoints, 0);
  libusb_config_descriptor* missing = nullptr;
  // The device has only configuration index 0 and value 1, and the failed lookups leave the
  // pointer null.
  EXPECT_EQ(cyusb_get_config_descriptor(handle, 1, &missing), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(cyusb_get_config_descriptor_by_value(handle, 2, &missing), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(BootDeviceCalls, ConfigurationAndSettingsAreTheDevicesOwn) {
  int value = -1;
  ASSERT_EQ(cyusb_get_configuration(handle, &value), 0);
  EXPECT_EQ(value, 1) << "configured as it enumerated";
  EXPECT_EQ(cyusb_set_interface_alt_setting(handle, 0, 0), 0);
  EXPECT_EQ(cyusb_set_interface_alt_setting(handle, 0, 1), LIBUSB_ERROR_PIPE);
  EXPECT_EQ(cyusb_set_configuration(handle, 2), LIBUSB_ERROR_PIPE);
  // Clearing a halt works only on control endpoint 0.
  EXPECT_EQ(cyusb_clear_halt(handle, 0x00), 0);
  EXPECT_EQ(cyusb_clear_halt(handle, 0x81), LIBUSB_ERROR_PIPE);
  EXPECT_EQ(cyusb_reset_device(handle), 0);

  // Configuration value 0 unconfigures the device. It then has no active configuration and refuses
  // alternate settings until value 1 is set again.
  ASSERT_EQ(cyusb_set_configuration(handle, 0), 0);
  ASSERT_EQ(cyusb_get_configuration(handle, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(ActiveConfig(LIBUSB_ERROR_NOT_FOUND)) << "an unconfigured device has none";
  EXPECT_EQ(cyusb_set_interface_alt_setting(handle, 0, 0), LIBUSB_ERROR_PIPE);
  EXPECT_EQ(cyusb_set_configuration(handle, 1), 0);
  EXPECT_TRUE(ActiveConfig());
}

TEST_F(BootDeviceCalls, EndpointsBeyondTheControlEndpointAreNotThere) {
  EXPECT_EQ(cyusb_get_max_packet_size(handle, 0x81), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(cyusb_get_max_iso_packet_size(handle, 0x01), LIBUSB_ERROR_NOT_FOUND);
  unsigned char data[64] = {};
  int moved = -1;
  // On failure, the count of bytes moved is still set, to 0.
  EXPECT_EQ(cyusb_bulk_transfer(handle, 0x01, data, sizeof data, &moved, 100), LIBUSB_ERROR_IO);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(cyusb_interrupt_transfer(handle, 0x81, data, sizeof data, &moved, 100),
            LIBUSB_ERROR_IO);
  // A null handle is refused as an invalid parameter.
  EXPECT_EQ(cyusb_bulk_transfer(nullptr, 0x01, data, 1, &moved, 100), LIBUSB_ERROR_INVALID_PARAM);
}

TEST_F(BootDeviceCalls, ADeviceThatLeftAnswersNoDevice) {
  // Jumping into system RAM runs the camera's firmware: the loader leaves.
  ASSERT_EQ(cyusb_control_write(handle, 0xA0, 0x0000, 0x4000, nullptr, 0, 1000), 0);
  libusb_device_descriptor device{};
  int value = 0;
  // Once the loader has left, every call on the old handle reports that there is no device.
  EXPECT_EQ(cyusb_get_device_descriptor(handle, &device), LIBUSB_ERROR_NO_DEVICE);
  EXPECT_EQ(cyusb_get_configuration(handle, &value), LIBUSB_ERROR_NO_DEVICE);
  EXPECT_EQ(cyusb_reset_device(handle), LIBUSB_ERROR_NO_DEVICE);
}

}  // namespace
