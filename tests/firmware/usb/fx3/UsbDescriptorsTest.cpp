// Configuration descriptors parsed into libusb's structures: interfaces
// with alternate settings, endpoints, the class and vendor descriptors kept
// as extra bytes, packet sizes, and malformed configurations refused
// without a leak.
#include "firmware/usb/fx3/UsbDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using ox::firmware::fx3::FreeConfigDescriptor;
using ox::firmware::fx3::MaxBytesPerInterval;
using ox::firmware::fx3::MaxPacketSize;
using ox::firmware::fx3::ParseConfigDescriptor;
using Bytes = std::vector<uint8_t>;

struct ConfigFree {
  void operator()(libusb_config_descriptor* config) const { FreeConfigDescriptor(config); }
};
using Config = std::unique_ptr<libusb_config_descriptor, ConfigFree>;

// `body` behind a configuration header with its total length.
Bytes Configuration(uint8_t interfaces, const Bytes& body) {
  const auto total = static_cast<uint16_t>(9 + body.size());
  const uint8_t header[] = {9, 2, uint8_t(total), uint8_t(total >> 8), interfaces, 1, 0, 0x80, 50};
  Bytes bytes(total);
  std::copy(std::begin(header), std::end(header), bytes.begin());
  std::copy(body.begin(), body.end(), bytes.begin() + sizeof header);
  return bytes;
}

// Two interfaces: the first with a bulk endpoint and an alternate setting
// with a high-bandwidth isochronous one (each with a SuperSpeed companion),
// the second with a class-specific descriptor.
const Bytes kTwoInterfaces =
    Configuration(2, {8, 0x0B, 0,    2, 0x0E, 3,    0, 0,     // association: configuration extra
                      9, 4,    0,    0, 1,    0xFF, 0, 0, 0,  // interface 0, setting 0
                      7, 5,    0x81, 2, 0x00, 0x02, 0,        // bulk in, 512 bytes
                      6, 0x30, 15,   0, 0,    0,              // its companion
                      9, 4,    0,    1, 1,    0xFF, 0, 0, 0,  // interface 0, setting 1
                      7, 5,    0x82, 1, 0x00, 0x14, 1,        // iso in, 3 x 1024 bytes
                      6, 0x30, 0,    2, 0x00, 0x0A,           // its companion: 2560 bytes
                      9, 4,    1,    0, 0,    0x0E, 1, 0, 0,  // interface 1
                      5, 0x24, 1,    0, 1});                  // class-specific: interface extra

TEST(UsbDescriptors, ConfigurationIsParsedAsLibusbParsesIt) {
  Config config(ParseConfigDescriptor(kTwoInterfaces.data(), kTwoInterfaces.size()));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->wTotalLength, kTwoInterfaces.size());
  EXPECT_EQ(config->extra_length, 8);
  ASSERT_EQ(config->bNumInterfaces, 2);
  const libusb_interface& first = config->interface[0];
  ASSERT_EQ(first.num_altsetting, 2);
  ASSERT_EQ(first.altsetting[0].bNumEndpoints, 1);
  EXPECT_EQ(first.altsetting[0].endpoint[0].bEndpointAddress, 0x81);
  EXPECT_EQ(first.altsetting[0].endpoint[0].extra_length, 6) << "the companion";
  EXPECT_EQ(first.altsetting[1].bAlternateSetting, 1);
  EXPECT_EQ(first.altsetting[1].endpoint[0].wMaxPacketSize, 0x1400);
  const libusb_interface& second = config->interface[1];
  ASSERT_EQ(second.num_altsetting, 1);
  EXPECT_EQ(second.altsetting[0].bInterfaceClass, 0x0E);
  EXPECT_EQ(second.altsetting[0].extra_length, 5);
  EXPECT_EQ(second.altsetting[0].extra[1], 0x24);
}

TEST(UsbDescriptors, PacketSizesComeFromTheEndpointAndItsCompanion) {
  Config config(ParseConfigDescriptor(kTwoInterfaces.data(), kTwoInterfaces.size()));
  ASSERT_TRUE(config);
  EXPECT_EQ(MaxPacketSize(*config, 0x81), 512);
  EXPECT_EQ(MaxPacketSize(*config, 0x82), 0x1400);
  EXPECT_EQ(MaxBytesPerInterval(*config, 0x81, LIBUSB_SPEED_HIGH), 512);
  EXPECT_EQ(MaxBytesPerInterval(*config, 0x82, LIBUSB_SPEED_HIGH), 3 * 1024);
  EXPECT_EQ(MaxBytesPerInterval(*config, 0x82, LIBUSB_SPEED_SUPER), 2560);
  EXPECT_EQ(MaxPacketSize(*config, 0x01), LIBUSB_ERROR_NOT_FOUND) << "OUT 1 is not IN 1";
  EXPECT_EQ(MaxBytesPerInterval(*config, 0x83, LIBUSB_SPEED_HIGH), LIBUSB_ERROR_NOT_FOUND);
}

TEST(UsbDescriptors, MalformedConfigurationsAreRefused) {
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"shorter than its header", {9, 2, 9, 0, 0}},
      {"not a configuration", {9, 4, 9, 0, 0, 1, 0, 0x80, 50}},
      {"an interface missing", Configuration(2, {9, 4, 0, 0, 0, 0xFF, 0, 0, 0})},
      {"an endpoint missing",
       Configuration(1, {9, 4, 0, 0, 2, 0xFF, 0, 0, 0, 7, 5, 1, 2, 0, 2, 0})},
      {"a zero-length descriptor", Configuration(1, {9, 4, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0x24})},
      {"a descriptor past the end", Configuration(1, {9, 4, 0, 0, 1, 0xFF, 0, 0, 0, 9, 5, 1, 2})},
      {"an endpoint cut short", Configuration(1, {9, 4, 0, 0, 1, 0xFF, 0, 0, 0, 5, 5, 1, 2, 0})},
      {"more endpoints than a device has", Configuration(1, {9, 4, 0, 0, 33, 0xFF, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseConfigDescriptor(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
  }
  // Read short of its total length, the configuration lacks an interface.
  Bytes truncated = kTwoInterfaces;
  truncated.resize(truncated.size() - 14);  // interface 1 and its extra missing
  EXPECT_EQ(ParseConfigDescriptor(truncated.data(), truncated.size()), nullptr);
}

}  // namespace
