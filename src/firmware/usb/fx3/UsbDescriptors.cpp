/*
 * Turns raw USB device and configuration descriptor bytes into libusb's descriptor structs, and
 * answers packet-size queries on a parsed configuration. A Cursor steps through the configuration
 * bytes. ParseConfigDescriptor takes the header, ParseInterface groups alternate settings, and
 * ParseSetting reads each interface and its endpoints through ParseEndpoint. Class and vendor
 * descriptors that follow go into new[] "extra" copies. bNumInterfaces and bNumEndpoints are
 * raised only as entries are parsed, so FreeConfigDescriptor can free a partly built tree.
 */
#include "firmware/usb/fx3/UsbDescriptors.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ox::firmware::fx3 {
namespace {

uint16_t Word(const uint8_t* bytes) {
  // Little-endian: the bytes 0x00 0x02 give 0x0200, which is 512.
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Walks the descriptors of a configuration one at a time.
class Cursor {
 public:
  Cursor(const uint8_t* bytes, size_t size) : bytes(bytes), size(size) {}
  bool AtEnd() const { return at >= size; }
  // The type of the descriptor here, or 0 when it is cut short.
  uint8_t Type() const { return Fits() ? bytes[at + 1] : 0; }
  // At least 2 bytes must remain, bLength must be at least 2, and the descriptor must end within
  // size. A bLength of at least 2 also makes every step move the cursor forward.
  bool Fits() const { return size - at >= 2 && bytes[at] >= 2 && bytes[at] <= size - at; }
  // The descriptor here when it is of `type` and at least `minimum` long.
  const uint8_t* Take(uint8_t type, size_t minimum) {
    // Longer descriptors are accepted, and only their leading fields are read.
    if (AtEnd() || !Fits() || Type() != type || bytes[at] < minimum) return nullptr;
    const uint8_t* descriptor = bytes + at;
    at += descriptor[0];
    return descriptor;
  }
  // Whether an interface descriptor of interface `number` comes next (an
  // alternate setting of the interface being read).
  bool SettingOf(uint8_t number) const {
    // A setting with a different interface number ends the current interface.
    return Type() == LIBUSB_DT_INTERFACE && bytes[at] >= LIBUSB_DT_INTERFACE_SIZE &&
           bytes[at + 2] == number;
  }
  // The class and vendor descriptors up to the next standard one, as a
  // copy for an "extra" field; false when one of them is cut short.
  bool TakeExtra(const unsigned char*& extra, int& extraLength) {
    const size_t start = at;
    while (!AtEnd()) {
      if (!Fits()) return false;
      const uint8_t type = Type();
      // Stops at the next standard descriptor. Anything else, such as a SuperSpeed endpoint
      // companion, goes into the extra copy.
      if (type == LIBUSB_DT_INTERFACE || type == LIBUSB_DT_ENDPOINT || type == LIBUSB_DT_CONFIG ||
          type == LIBUSB_DT_DEVICE)
        break;
      at += bytes[at];
    }
    extraLength = static_cast<int>(at - start);
    // With nothing to copy, no buffer is allocated and `extra` keeps its earlier value.
    if (extraLength == 0) return true;
    auto* copy = new unsigned char[at - start];
    std::copy(bytes + start, bytes + at, copy);
    extra = copy;
    return true;
  }

 private:
  const uint8_t* bytes;
  size_t size;
  size_t at = 0;
};

void FreeEndpoints(const libusb_interface_descriptor& setting) {
  // The null check covers settings with no endpoints, which never get a list.
  for (int i = 0; i < setting.bNumEndpoints && setting.endpoint; ++i)
    delete[] setting.endpoint[i].extra;
  delete[] setting.endpoint;
  delete[] setting.extra;
}

void FreeInterface(const libusb_interface& interface) {
  for (int i = 0; i < interface.num_altsetting; ++i) FreeEndpoints(interface.altsetting[i]);
  delete[] interface.altsetting;
}

bool ParseEndpoint(Cursor& cursor, libusb_endpoint_descriptor& endpoint) {
  const uint8_t* d = cursor.Take(LIBUSB_DT_ENDPOINT, LIBUSB_DT_ENDPOINT_SIZE);
  if (!d) return false;
  endpoint.bLength = d[0];
  endpoint.bDescriptorType = d[1];
  endpoint.bEndpointAddress = d[2];
  endpoint.bmAttributes = d[3];
  endpoint.wMaxPacketSize = Word(d + 4);
  endpoint.bInterval = d[6];
  if (d[0] >= LIBUSB_DT_ENDPOINT_AUDIO_SIZE) {
    endpoint.bRefresh = d[7];
    endpoint.bSynchAddress = d[8];
  }
  return cursor.TakeExtra(endpoint.extra, endpoint.extra_length);
}

bool ParseSetting(Cursor& cursor, libusb_interface_descriptor& setting) {
  const uint8_t* d = cursor.Take(LIBUSB_DT_INTERFACE, LIBUSB_DT_INTERFACE_SIZE);
  if (!d) return false;
  setting.bLength = d[0];
  setting.bDescriptorType = d[1];
  setting.bInterfaceNumber = d[2];
  setting.bAlternateSetting = d[3];
  // Raised once per parsed endpoint, so FreeEndpoints frees only endpoints whose extra was filled
  // in.
  setting.bNumEndpoints = 0;  // counts the endpoints parsed, for freeing
  setting.bInterfaceClass = d[5];
  setting.bInterfaceSubClass = d[6];
  setting.bInterfaceProtocol = d[7];
  setting.iInterface = d[8];
  if (!cursor.TakeExtra(setting.extra, setting.extra_length)) return false;
  const uint8_t endpoints = d[4];
  // A setting claiming more than 32 endpoints is rejected.
  if (endpoints > 32) return false;  // more than a device can have
  if (endpoints == 0) return true;
  auto* list = new libusb_endpoint_descriptor[endpoints]();
  setting.endpoint = list;
  for (; setting.bNumEndpoints < endpoints; ++setting.bNumEndpoints) {
    if (!ParseEndpoint(cursor, list[setting.bNumEndpoints])) {
      // The failed endpoint is not counted in bNumEndpoints, so FreeEndpoints would not reach its
      // extra.
      delete[] list[setting.bNumEndpoints].extra;
      return false;
    }
  }
  return true;
}

// One interface: its first setting and every alternate setting that
// follows it with the same interface number.
bool ParseInterface(Cursor& cursor, libusb_interface& interface) {
  std::vector<libusb_interface_descriptor> settings;
  bool parsed = true;
  do {
    libusb_interface_descriptor setting{};
    parsed = ParseSetting(cursor, setting);
    // Kept even when parsing failed, so its partial allocations are freed along with the
    // interface.
    settings.push_back(setting);
  } while (parsed && cursor.SettingOf(settings.front().bInterfaceNumber));
  auto* list = new libusb_interface_descriptor[settings.size()];
  std::copy(settings.begin(), settings.end(), list);
  interface.altsetting = list;
  interface.num_altsetting = static_cast<int>(settings.size());
  return parsed;
}

}  // namespace

bool ParseDeviceDescriptor(const uint8_t* bytes, size_t size, libusb_device_descriptor& device) {
  if (size < LIBUSB_DT_DEVICE_SIZE || bytes[0] < LIBUSB_DT_DEVICE_SIZE ||
      bytes[1] != LIBUSB_DT_DEVICE)
    return false;
  device.bLength = bytes[0];
  device.bDescriptorType = bytes[1];
  device.bcdUSB = Word(bytes + 2);
  device.bDeviceClass = bytes[4];
  device.bDeviceSubClass = bytes[5];
  device.bDeviceProtocol = bytes[6];
  device.bMaxPacketSize0 = bytes[7];
  device.idVendor = Word(bytes + 8);
  device.idProduct = Word(bytes + 10);
  device.bcdDevice = Word(bytes + 12);
  device.iManufacturer = bytes[14];
  device.iProduct = bytes[15];
  device.iSerialNumber = bytes[16];
  device.bNumConfigurations = bytes[17];
  return true;
}

libusb_config_descriptor* ParseConfigDescriptor(const uint8_t* bytes, size_t size) {
  if (size < LIBUSB_DT_CONFIG_SIZE) return nullptr;
  // The cursor stops at the smaller of the buffer and wTotalLength: a 512-byte buffer with
  // wTotalLength 32 is parsed only up to 32.
  Cursor cursor(bytes, std::min<size_t>(size, Word(bytes + 2)));
  const uint8_t* d = cursor.Take(LIBUSB_DT_CONFIG, LIBUSB_DT_CONFIG_SIZE);
  if (!d) return nullptr;
  auto* config = new libusb_config_descriptor{};
  config->bLength = d[0];
  config->bDescriptorType = d[1];
  config->wTotalLength = Word(d + 2);
  config->bNumInterfaces = 0;  // counts the interfaces parsed, for freeing
  config->bConfigurationValue = d[5];
  config->iConfiguration = d[6];
  config->bmAttributes = d[7];
  config->MaxPower = d[8];
  bool parsed = cursor.TakeExtra(config->extra, config->extra_length);
  const uint8_t interfaces = d[4];
  if (parsed && interfaces > 0) {
    auto* list = new libusb_interface[interfaces]();
    config->interface = list;
    while (parsed && config->bNumInterfaces < interfaces) {
      parsed = ParseInterface(cursor, list[config->bNumInterfaces]);
      // Counted even when parsing failed, so the failed interface's partial settings are freed
      // too.
      ++config->bNumInterfaces;
    }
  }
  if (!parsed) {
    // On any failure the partial tree is freed and null is returned.
    FreeConfigDescriptor(config);
    return nullptr;
  }
  return config;
}

void FreeConfigDescriptor(libusb_config_descriptor* config) {
  if (!config) return;
  for (int i = 0; i < config->bNumInterfaces; ++i) FreeInterface(config->interface[i]);
  delete[] config->interface;
  delete[] config->extra;
  delete config;
}

namespace {

const libusb_endpoint_descriptor* FindEndpoint(const libusb_config_descriptor& config,
                                               uint8_t address) {
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& interface = config.interface[i];
    for (int s = 0; s < interface.num_altsetting; ++s) {
      const libusb_interface_descriptor& setting = interface.altsetting[s];
      for (int e = 0; e < setting.bNumEndpoints; ++e) {
        if (setting.endpoint[e].bEndpointAddress == address) return &setting.endpoint[e];
      }
    }
  }
  return nullptr;
}

// The SuperSpeed endpoint companion among an endpoint's extra descriptors.
const unsigned char* Companion(const libusb_endpoint_descriptor& endpoint) {
  // Steps through the extra bytes one descriptor at a time, stopping at a bLength below 2.
  for (int at = 0; at + 2 <= endpoint.extra_length && endpoint.extra[at] >= 2;
       at += endpoint.extra[at]) {
    if (endpoint.extra[at + 1] == LIBUSB_DT_SS_ENDPOINT_COMPANION &&
        endpoint.extra[at] >= LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE &&
        at + LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE <= endpoint.extra_length)
      return endpoint.extra + at;
  }
  return nullptr;
}

}  // namespace

int MaxPacketSize(const libusb_config_descriptor& config, uint8_t endpoint) {
  const libusb_endpoint_descriptor* found = FindEndpoint(config, endpoint);
  // Returns LIBUSB_ERROR_NOT_FOUND, which is negative, when no endpoint has this address.
  return found ? int{found->wMaxPacketSize} : int{LIBUSB_ERROR_NOT_FOUND};
}

int MaxBytesPerInterval(const libusb_config_descriptor& config, uint8_t endpoint, int speed) {
  const libusb_endpoint_descriptor* found = FindEndpoint(config, endpoint);
  if (!found) return LIBUSB_ERROR_NOT_FOUND;
  if (speed >= LIBUSB_SPEED_SUPER) {
    // At SuperSpeed, wBytesPerInterval from bytes 4 and 5 of the companion wins. Without a
    // companion, the code falls back to wMaxPacketSize.
    if (const unsigned char* companion = Companion(*found)) return Word(companion + 4);
  }
  // Bits 0 to 10 hold the packet size, and for periodic endpoints bits 11 and 12 add transactions.
  // For example, 0x1400 gives 1024 * (1 + 2), which is 3072.
  const int size = found->wMaxPacketSize & 0x07FF;
  const int type = found->bmAttributes & 0x3;
  if (type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS || type == LIBUSB_TRANSFER_TYPE_INTERRUPT)
    return size * (1 + ((found->wMaxPacketSize >> 11) & 3));
  return size;
}

}  // namespace ox::firmware::fx3
