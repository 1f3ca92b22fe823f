// Standard USB descriptors as a device returns them to GET_DESCRIPTOR,
// parsed into libusb's structures the way libusb parses its cached copies:
// a configuration's interfaces with their alternate settings and endpoints,
// and every class or vendor descriptor kept as the "extra" bytes of the
// descriptor it follows.
#pragma once

#include <libusb.h>

#include <cstddef>
#include <cstdint>

namespace ox::firmware::fx3 {

// The 18 bytes of a device descriptor; false when short or of another type.
bool ParseDeviceDescriptor(const uint8_t* bytes, size_t size, libusb_device_descriptor& device);

// A whole configuration (its wTotalLength bytes, or fewer: what is missing
// is left out as libusb leaves it); nullptr when malformed (a descriptor
// shorter than its header, or one that runs past the bytes given). Free
// with FreeConfigDescriptor.
libusb_config_descriptor* ParseConfigDescriptor(const uint8_t* bytes, size_t size);
void FreeConfigDescriptor(libusb_config_descriptor* config);

// wMaxPacketSize of `endpoint` in `config`, or the bytes it moves per
// service interval on a device at `speed` (a libusb_speed);
// LIBUSB_ERROR_NOT_FOUND when `config` has no such endpoint.
int MaxPacketSize(const libusb_config_descriptor& config, uint8_t endpoint);
int MaxBytesPerInterval(const libusb_config_descriptor& config, uint8_t endpoint, int speed);

}  // namespace ox::firmware::fx3
