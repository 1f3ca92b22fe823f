// The standard requests of a boot device on endpoint 0.
#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "virtual/usbboot/BootDevice.h"

namespace ox::virt {
namespace {

constexpr int kStall = LIBUSB_ERROR_PIPE;
constexpr uint8_t kToDevice = 0x00, kToInterface = 0x01, kToEndpoint = 0x02;
constexpr uint8_t kFromDevice = 0x80, kFromInterface = 0x81, kFromEndpoint = 0x82;
constexpr uint16_t kEnglish = 0x0409;
constexpr uint8_t kProductString = 1;

void PutWord(std::vector<uint8_t>& bytes, uint16_t word) {
  bytes.push_back(static_cast<uint8_t>(word));
  bytes.push_back(static_cast<uint8_t>(word >> 8));
}

// What the device has of `data` bytes to send: as much as asked for at
// most.
int Reply(const std::vector<uint8_t>& bytes, uint8_t* data, uint16_t length) {
  const size_t sent = std::min<size_t>(bytes.size(), length);
  std::copy_n(bytes.begin(), sent, data);
  return static_cast<int>(sent);
}

// Endpoint 0 in either direction: the only endpoint a boot device has.
bool ControlEndpoint(uint16_t index) {
  return (index & 0x7F) == 0;
}

}  // namespace

int BootDevice::Descriptor(uint16_t value, uint16_t index, uint8_t* data, uint16_t length) const {
  const uint8_t type = value >> 8;
  const uint8_t number = value & 0xFF;
  std::vector<uint8_t> bytes;
  if (type == LIBUSB_DT_DEVICE && number == 0) {
    bytes = {LIBUSB_DT_DEVICE_SIZE, LIBUSB_DT_DEVICE};
    PutWord(bytes, 0x0200);                    // USB 2.0, high speed
    bytes.insert(bytes.end(), {0, 0, 0, 64});  // class in the interface; 64-byte endpoint 0
    PutWord(bytes, Info().vendorId);
    PutWord(bytes, Info().productId);
    PutWord(bytes, Info().bcdDevice);
    bytes.insert(bytes.end(), {0, kProductString, 0, 1});  // strings, one configuration
  } else if (type == LIBUSB_DT_CONFIG && number == 0) {
    bytes = {LIBUSB_DT_CONFIG_SIZE, LIBUSB_DT_CONFIG};
    PutWord(bytes, LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE);
    bytes.insert(bytes.end(), {1, 1, 0, 0x80, 50});  // bus-powered, 100 mA
    bytes.insert(bytes.end(), {LIBUSB_DT_INTERFACE_SIZE, LIBUSB_DT_INTERFACE, 0, 0, 0, 0xFF, 0, 0,
                               0});  // interface 0: vendor-specific, endpoint 0 only
  } else if (type == LIBUSB_DT_STRING && number == 0) {
    bytes = {4, LIBUSB_DT_STRING};
    PutWord(bytes, kEnglish);
  } else if (type == LIBUSB_DT_STRING && number == kProductString && index == kEnglish) {
    const char* name = ProductName();
    bytes = {static_cast<uint8_t>(2 + 2 * std::strlen(name)), LIBUSB_DT_STRING};
    for (const char* c = name; *c; ++c) PutWord(bytes, static_cast<uint8_t>(*c));
  } else {
    return kStall;
  }
  return Reply(bytes, data, length);
}

int BootDevice::Standard(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                         uint8_t* data, uint16_t length) {
  const bool in = (requestType & 0x80) != 0;
  if (in && length == 0) return kStall;
  switch (request) {
    case LIBUSB_REQUEST_GET_DESCRIPTOR:
      if (requestType != kFromDevice) return kStall;
      return Descriptor(value, index, data, length);
    case LIBUSB_REQUEST_GET_CONFIGURATION:
      if (requestType != kFromDevice || value != 0 || index != 0) return kStall;
      data[0] = configuration;
      return 1;
    case LIBUSB_REQUEST_SET_CONFIGURATION:
      if (requestType != kToDevice || value > 1 || index != 0 || length != 0) return kStall;
      configuration = static_cast<uint8_t>(value);
      return 0;
    case LIBUSB_REQUEST_SET_INTERFACE:
      // Only in the configured state, and interface 0 has setting 0 alone.
      if (requestType != kToInterface || configuration == 0 || value != 0 || index != 0 ||
          length != 0)
        return kStall;
      return 0;
    case LIBUSB_REQUEST_GET_STATUS: {
      const bool known = requestType == kFromDevice ||
                         (requestType == kFromInterface && index == 0) ||
                         (requestType == kFromEndpoint && ControlEndpoint(index));
      if (!known || value != 0) return kStall;
      const std::vector<uint8_t> status = {0, 0};  // bus-powered, not halted
      return Reply(status, data, length);
    }
    case LIBUSB_REQUEST_CLEAR_FEATURE:
      // ENDPOINT_HALT of endpoint 0: nothing to clear, but it is there.
      if (requestType != kToEndpoint || value != 0 || !ControlEndpoint(index) || length != 0)
        return kStall;
      return 0;
    default: return kStall;
  }
}

}  // namespace ox::virt
