// The FX3 access layer's device table: process-wide, used by one upgrade
// at a time on the caller's thread.
#include <orvanesdk/OxCyusb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "firmware/usb/fx3/CyusbConfig.h"
#include "firmware/usb/fx3/UsbDescriptors.h"
#include "platform/Platform.h"

// One opened device: it owns the platform handle, released when this object is destroyed, and
// keeps the enumeration data that the getters below return without talking to the device.
struct cyusb_handle {
  std::unique_ptr<ox::platform::UsbDeviceHandle> device;
  ox::platform::UsbDeviceInfo info;
};

namespace {

// Number of slots in the device table; cyusb_open stops opening devices once all are filled.
constexpr size_t kMaxOpen = 10;
constexpr const char* kConfigPath = "/etc/cyusb.conf";
// Return values of the open calls.
constexpr int kNoConfig = -2;
constexpr int kAccess = -13;
constexpr int kNoDevice = -19;
// Also returned by every function below when given a null handle or invalid arguments.
constexpr int kNoHandle = LIBUSB_ERROR_INVALID_PARAM;
// Timeout in milliseconds for every descriptor read below.
constexpr unsigned kDescriptorTimeoutMs = 1000;

// Slots 0 to count-1 hold open devices and the rest are empty; config keeps the last parsed
// configuration file.
struct DeviceTable {
  std::array<std::unique_ptr<cyusb_handle>, kMaxOpen> open;
  int count = 0;
  ox::firmware::fx3::CyusbConfig config;
};

// A function-local static, created on first use and shared by every call in the process.
DeviceTable& Table() {
  static DeviceTable table;
  return table;
}

// A device is allowed when its vendor and product ID pair appears in the configuration's list;
// with an empty list none is.
bool Allowed(const ox::firmware::fx3::CyusbConfig& config,
             const ox::platform::UsbDeviceInfo& info) {
  for (const auto& device : config.devices) {
    if (device.vendorId == info.vendorId && device.productId == info.productId) return true;
  }
  return false;
}

std::unique_ptr<cyusb_handle> OpenDevice(const ox::platform::UsbDeviceInfo& info) {
  int error = 0;
  // The platform's error code is dropped; callers see only a null handle.
  auto device = ox::platform::Current().Usb().Open(info, error);
  if (!device) return nullptr;
  return std::unique_ptr<cyusb_handle>(new cyusb_handle{std::move(device), info});
}

}  // namespace

int cyusb_open() {
  // Devices from an earlier open are closed first, so any handle from cyusb_gethandle stops being
  // valid.
  cyusb_close();
  DeviceTable& table = Table();
  const auto text = ox::platform::Current().ReadFile(kConfigPath);
  // Without the configuration file nothing is enumerated and the table stays empty.
  if (!text) {
    std::fprintf(stderr, "%s file not found. Exiting\n", kConfigPath);
    return kNoConfig;
  }
  table.config = ox::firmware::fx3::ParseCyusbConfig(*text);
  // Bad lines are reported but do not stop the open; the valid entries are still used.
  for (const std::string& line : table.config.badLines)
    std::fprintf(stderr, "Error in config file %s: %s \n", kConfigPath, line.c_str());

  std::vector<ox::platform::UsbDeviceInfo> devices;
  if (ox::platform::Current().Usb().ListDevices(devices) != 0) {
    std::fprintf(stderr, "Library: Error in enumerating devices...\n");
    return kNoDevice;
  }
  for (const auto& info : devices) {
    // The table has room for ten; further allowed devices stay closed.
    if (table.count == static_cast<int>(kMaxOpen)) break;
    // Devices not listed in the configuration are skipped without being opened.
    if (!Allowed(table.config, info)) continue;
    auto handle = OpenDevice(info);
    if (!handle) {
      std::fprintf(stderr, "Error in opening device\n");
      // One failed open closes every device opened so far, so the call ends with either all
      // allowed devices up to the limit open or none.
      cyusb_close();
      return kAccess;
    }
    table.open[table.count++] = std::move(handle);
  }
  // The count may be 0 when no allowed device is attached; that is not treated as an error.
  return table.count;
}

// Ignores the configuration file and opens only the first device with both IDs, placing it in slot
// 0.
int cyusb_open(unsigned short vendorId, unsigned short productId) {
  cyusb_close();
  std::vector<ox::platform::UsbDeviceInfo> devices;
  if (ox::platform::Current().Usb().ListDevices(devices) != 0) {
    std::fprintf(stderr, "Error in initializing libusb library...\n");
    return kAccess;
  }
  for (const auto& info : devices) {
    if (info.vendorId != vendorId || info.productId != productId) continue;
    auto handle = OpenDevice(info);
    if (!handle) {
      std::fprintf(stderr, "Error in opening device\n");
      // A failed open returns at once instead of trying later devices with the same IDs.
      return kAccess;
    }
    Table().open[0] = std::move(handle);
    Table().count = 1;
    return 1;
  }
  std::fprintf(stderr, "Device not found\n");
  return kNoDevice;
}

cyusb_handle* cyusb_gethandle(int index) {
  DeviceTable& table = Table();
  // Indices outside the opened range give null; the returned pointer stays owned by the table.
  if (index < 0 || index >= table.count) return nullptr;
  return table.open[index].get();
}

void cyusb_close() {
  DeviceTable& table = Table();
  // Every slot is reset, not only the first count, before the count returns to 0.
  for (auto& handle : table.open) handle.reset();
  table.count = 0;
}

// With a null handle the ID getters give 0 and the bus and address getters give kNoHandle; all
// four read enumeration data, not the device.
unsigned short cyusb_getvendor(cyusb_handle* handle) {
  return handle ? handle->info.vendorId : 0;
}
unsigned short cyusb_getproduct(cyusb_handle* handle) {
  return handle ? handle->info.productId : 0;
}
int cyusb_get_busnumber(cyusb_handle* handle) {
  return handle ? handle->info.bus : kNoHandle;
}
int cyusb_get_devaddr(cyusb_handle* handle) {
  return handle ? handle->info.address : kNoHandle;
}

// The interface, configuration and reset calls below pass the platform's result straight through.
int cyusb_claim_interface(cyusb_handle* handle, int interface) {
  return handle ? handle->device->ClaimInterface(interface) : kNoHandle;
}
int cyusb_release_interface(cyusb_handle* handle, int interface) {
  return handle ? handle->device->ReleaseInterface(interface) : kNoHandle;
}
int cyusb_kernel_driver_active(cyusb_handle* handle, int interface) {
  return handle ? handle->device->KernelDriverActive(interface) : kNoHandle;
}
int cyusb_detach_kernel_driver(cyusb_handle* handle, int interface) {
  return handle ? handle->device->DetachKernelDriver(interface) : kNoHandle;
}
int cyusb_attach_kernel_driver(cyusb_handle* handle, int interface) {
  return handle ? handle->device->AttachKernelDriver(interface) : kNoHandle;
}

int cyusb_get_configuration(cyusb_handle* handle, int* configuration) {
  // A null output pointer is rejected as well as a null handle.
  if (!handle || !configuration) return kNoHandle;
  return handle->device->GetConfiguration(*configuration);
}
int cyusb_set_configuration(cyusb_handle* handle, int configuration) {
  return handle ? handle->device->SetConfiguration(configuration) : kNoHandle;
}
int cyusb_set_interface_alt_setting(cyusb_handle* handle, int interface, int altSetting) {
  return handle ? handle->device->SetInterfaceAltSetting(interface, altSetting) : kNoHandle;
}
int cyusb_clear_halt(cyusb_handle* handle, unsigned char endpoint) {
  return handle ? handle->device->ClearHalt(endpoint) : kNoHandle;
}
int cyusb_reset_device(cyusb_handle* handle) {
  return handle ? handle->device->ResetDevice() : kNoHandle;
}

int cyusb_get_descriptor(cyusb_handle* handle, unsigned char type, unsigned char index,
                         unsigned char* data, int length) {
  // wValue carries the descriptor type in the high byte and the index in the low byte, so type 2
  // with index 1 becomes 0x0201; the length is capped at 0xFFFF because the control transfer
  // length is 16 bits.
  if (!handle || length < 0 || (length > 0 && !data)) return kNoHandle;
  return cyusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                static_cast<uint16_t>(type << 8 | index), 0, data,
                                static_cast<uint16_t>(std::min(length, 0xFFFF)),
                                kDescriptorTimeoutMs);
}

int cyusb_get_string_descriptor(cyusb_handle* handle, unsigned char index, unsigned short language,
                                unsigned char* data, int length) {
  if (!handle || length < 0 || (length > 0 && !data)) return kNoHandle;
  // The language ID travels in wIndex, where cyusb_get_descriptor always sends 0.
  return cyusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                static_cast<uint16_t>(LIBUSB_DT_STRING << 8 | index), language,
                                data, static_cast<uint16_t>(std::min(length, 0xFFFF)),
                                kDescriptorTimeoutMs);
}

int cyusb_get_string_descriptor_ascii(cyusb_handle* handle, unsigned char index,
                                      unsigned char* data, int length) {
  // Index 0 is rejected because it holds the language list rather than a string.
  if (!handle || index == 0 || length <= 0 || !data) return kNoHandle;
  // String 0 lists the languages; the first is the one asked for.
  std::array<unsigned char, 255> text{};
  int got = cyusb_get_string_descriptor(handle, 0, 0, text.data(), int(text.size()));
  if (got < 0) return got;
  // The language list needs its two header bytes plus one two-byte language ID.
  if (got < 4) return LIBUSB_ERROR_IO;
  // IDs are little-endian: bytes 0x34 then 0x12 give 0x1234.
  const auto language = static_cast<uint16_t>(text[2] | text[3] << 8);
  got = cyusb_get_string_descriptor(handle, index, language, text.data(), int(text.size()));
  if (got < 0) return got;
  // The reply must be a string descriptor whose own length byte does not exceed the bytes
  // received.
  if (got < 2 || text[1] != LIBUSB_DT_STRING || text[0] > got) return LIBUSB_ERROR_IO;
  int out = 0;
  // Characters are two-byte little-endian units from offset 2; at + 1 < text[0] keeps both bytes
  // within the descriptor, and out < length - 1 leaves room for the terminator, so a length byte
  // of 8 reads units at 2, 4 and 6 and writes three characters.
  for (int at = 2; at + 1 < text[0] && out < length - 1; at += 2) {
    // Units outside ASCII become '?'.
    const bool ascii = text[at + 1] == 0 && text[at] < 0x80;
    data[out++] = ascii ? text[at] : '?';
  }
  data[out] = 0;
  // Returns the characters written, terminator excluded.
  return out;
}

int cyusb_get_device_descriptor(cyusb_handle* handle, libusb_device_descriptor* descriptor) {
  if (!handle || !descriptor) return kNoHandle;
  std::array<uint8_t, LIBUSB_DT_DEVICE_SIZE> bytes{};
  const int got =
      cyusb_get_descriptor(handle, LIBUSB_DT_DEVICE, 0, bytes.data(), int(bytes.size()));
  if (got < 0) return got;
  // However many bytes arrived are handed to the parser, which decides whether they suffice.
  return ox::firmware::fx3::ParseDeviceDescriptor(bytes.data(), size_t(got), *descriptor)
             ? 0
             : LIBUSB_ERROR_IO;
}

int cyusb_get_config_descriptor(cyusb_handle* handle, unsigned char index,
                                libusb_config_descriptor** config) {
  if (!handle || !config) return kNoHandle;
  // numConfigurations comes from enumeration, so an out-of-range index fails without any device
  // traffic.
  if (index >= handle->info.numConfigurations) return LIBUSB_ERROR_NOT_FOUND;
  // The header first, for the whole configuration's length.
  std::vector<uint8_t> bytes(LIBUSB_DT_CONFIG_SIZE);
  int got = cyusb_get_descriptor(handle, LIBUSB_DT_CONFIG, index, bytes.data(), int(bytes.size()));
  if (got < 0) return got;
  if (got < LIBUSB_DT_CONFIG_SIZE) return LIBUSB_ERROR_IO;
  // Bytes 2 and 3 hold, little-endian, the total length of the configuration with all its
  // interface and endpoint descriptors; the buffer is resized to it and the descriptor read again
  // in full.
  bytes.resize(bytes[2] | bytes[3] << 8);
  // A total below the header size is rejected before the second read.
  if (bytes.size() < LIBUSB_DT_CONFIG_SIZE) return LIBUSB_ERROR_IO;
  got = cyusb_get_descriptor(handle, LIBUSB_DT_CONFIG, index, bytes.data(), int(bytes.size()));
  if (got < 0) return got;
  *config = ox::firmware::fx3::ParseConfigDescriptor(bytes.data(), size_t(got));
  return *config ? 0 : LIBUSB_ERROR_IO;
}

int cyusb_get_config_descriptor_by_value(cyusb_handle* handle, unsigned char value,
                                         libusb_config_descriptor** config) {
  if (!handle || !config) return kNoHandle;
  // Each configuration is read and parsed in turn; any read error ends the search with that error.
  for (int index = 0; index < handle->info.numConfigurations; ++index) {
    libusb_config_descriptor* candidate = nullptr;
    const int result = cyusb_get_config_descriptor(handle, uint8_t(index), &candidate);
    if (result != 0) return result;
    if (candidate->bConfigurationValue == value) {
      *config = candidate;
      return 0;
    }
    cyusb_free_config_descriptor(candidate);
  }
  return LIBUSB_ERROR_NOT_FOUND;
}

int cyusb_get_active_config_descriptor(cyusb_handle* handle, libusb_config_descriptor** config) {
  // A null handle is caught by cyusb_get_configuration instead.
  if (!config) return kNoHandle;
  int value = 0;
  const int result = cyusb_get_configuration(handle, &value);
  if (result != 0) return result;
  // A configuration value of 0 means the device is unconfigured.
  if (value == 0) return LIBUSB_ERROR_NOT_FOUND;  // unconfigured
  return cyusb_get_config_descriptor_by_value(handle, static_cast<uint8_t>(value), config);
}

void cyusb_free_config_descriptor(libusb_config_descriptor* config) {
  ox::firmware::fx3::FreeConfigDescriptor(config);
}

namespace {

// A size of `endpoint` from the active configuration.
template <typename Size>
int EndpointSize(cyusb_handle* handle, Size size) {
  // The active descriptor is fetched on each call and freed after size reads it; fetch errors come
  // back unchanged as negative codes.
  libusb_config_descriptor* config = nullptr;
  const int result = cyusb_get_active_config_descriptor(handle, &config);
  if (result != 0) return result;
  const int answer = size(*config);
  cyusb_free_config_descriptor(config);
  return answer;
}

}  // namespace

int cyusb_get_max_packet_size(cyusb_handle* handle, unsigned char endpoint) {
  return EndpointSize(handle, [&](const libusb_config_descriptor& config) {
    return ox::firmware::fx3::MaxPacketSize(config, endpoint);
  });
}

int cyusb_get_max_iso_packet_size(cyusb_handle* handle, unsigned char endpoint) {
  return EndpointSize(handle, [&](const libusb_config_descriptor& config) {
    // Uses the bus speed recorded at enumeration.
    return ox::firmware::fx3::MaxBytesPerInterval(config, endpoint, handle->info.speed);
  });
}

int cyusb_bulk_transfer(cyusb_handle* handle, unsigned char endpoint, unsigned char* data,
                        int length, int* transferred, unsigned int timeout) {
  // Rejects a null handle or counter, a negative length and a missing buffer for a non-empty
  // transfer.
  if (!handle || !transferred || length < 0 || (length > 0 && !data)) return kNoHandle;
  return handle->device->BulkTransfer(endpoint, data, length, *transferred, timeout);
}

int cyusb_interrupt_transfer(cyusb_handle* handle, unsigned char endpoint, unsigned char* data,
                             int length, int* transferred, unsigned int timeout) {
  if (!handle || !transferred || length < 0 || (length > 0 && !data)) return kNoHandle;
  return handle->device->InterruptTransfer(endpoint, data, length, *transferred, timeout);
}

int cyusb_control_transfer(cyusb_handle* handle, unsigned char requestType, unsigned char request,
                           unsigned short value, unsigned short index, unsigned char* data,
                           unsigned short length, unsigned int timeout) {
  // Only the handle is checked here; data and length go to the platform as given.
  if (!handle) return kNoHandle;
  return handle->device->ControlTransfer(requestType, request, value, index, data, length, timeout);
}

int cyusb_control_read(cyusb_handle* handle, unsigned char request, unsigned short value,
                       unsigned short index, unsigned char* data, unsigned short length,
                       unsigned int timeout) {
  // 0xC0 is a vendor request to the device with data flowing device to host.
  return cyusb_control_transfer(handle, 0xC0, request, value, index, data, length, timeout);
}

int cyusb_control_write(cyusb_handle* handle, unsigned char request, unsigned short value,
                        unsigned short index, unsigned char* data, unsigned short length,
                        unsigned int timeout) {
  // 0x40 is the same vendor request type with data flowing host to device.
  return cyusb_control_transfer(handle, 0x40, request, value, index, data, length, timeout);
}

void cyusb_error(int error) {
  static const char* const kTexts[] = {"Input/output error",
                                       "Invalid parameter",
                                       "Access denied (insufficient permissions)",
                                       "No such device. Disconnected...?",
                                       "Entity not found",
                                       "Resource busy",
                                       "Operation timed out",
                                       "Overflow",
                                       "Pipe error",
                                       "System call interrupted, ( due to signal ? )",
                                       "Insufficient memory",
                                       "Operation not supported/implemented"};
  // Codes -1 to -12 index the table as -error - 1, so -3 prints "Access denied (insufficient
  // permissions)"; any other value prints the generic text.
  const bool known = error <= -1 && error >= -12;
  std::fprintf(stderr, "%s\n", known ? kTexts[-error - 1] : "Unknown internal error");
}
