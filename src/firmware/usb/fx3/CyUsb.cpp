// The FX3 access layer's device table: process-wide, used by one upgrade
// at a time on the caller's thread.
#include <orvanesdk/OxCyusb.h>

#include <array>
#include <cstdio>
#include <memory>

#include "firmware/usb/fx3/CyusbConfig.h"
#include "platform/Platform.h"

struct cyusb_handle {
  std::unique_ptr<ox::platform::UsbDeviceHandle> device;
  ox::platform::UsbDeviceInfo info;
};

namespace {

constexpr size_t kMaxOpen = 10;
constexpr const char* kConfigPath = "/etc/cyusb.conf";
constexpr int kNoConfig = -2;
constexpr int kAccess = -13;
constexpr int kNoDevice = -19;
constexpr int kNoHandle = -2;  // LIBUSB_ERROR_INVALID_PARAM

struct DeviceTable {
  std::array<std::unique_ptr<cyusb_handle>, kMaxOpen> open;
  int count = 0;
  ox::firmware::fx3::CyusbConfig config;
};

DeviceTable& Table() {
  static DeviceTable table;
  return table;
}

bool Allowed(const ox::firmware::fx3::CyusbConfig& config,
             const ox::platform::UsbDeviceInfo& info) {
  for (const auto& device : config.devices) {
    if (device.vendorId == info.vendorId && device.productId == info.productId) return true;
  }
  return false;
}

std::unique_ptr<cyusb_handle> OpenDevice(const ox::platform::UsbDeviceInfo& info) {
  int error = 0;
  auto device = ox::platform::Current().Usb().Open(info, error);
  if (!device) return nullptr;
  return std::unique_ptr<cyusb_handle>(new cyusb_handle{std::move(device), info});
}

}  // namespace

int cyusb_open() {
  cyusb_close();
  DeviceTable& table = Table();
  const auto text = ox::platform::Current().ReadFile(kConfigPath);
  if (!text) {
    std::fprintf(stderr, "%s file not found. Exiting\n", kConfigPath);
    return kNoConfig;
  }
  table.config = ox::firmware::fx3::ParseCyusbConfig(*text);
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
    if (!Allowed(table.config, info)) continue;
    auto handle = OpenDevice(info);
    if (!handle) {
      std::fprintf(stderr, "Error in opening device\n");
      cyusb_close();
      return kAccess;
    }
    table.open[table.count++] = std::move(handle);
  }
  return table.count;
}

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
  if (index < 0 || index >= table.count) return nullptr;
  return table.open[index].get();
}

void cyusb_close() {
  DeviceTable& table = Table();
  for (auto& handle : table.open) handle.reset();
  table.count = 0;
}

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

int cyusb_control_transfer(cyusb_handle* handle, unsigned char requestType, unsigned char request,
                           unsigned short value, unsigned short index, unsigned char* data,
                           unsigned short length, unsigned int timeout) {
  if (!handle) return kNoHandle;
  return handle->device->ControlTransfer(requestType, request, value, index, data, length, timeout);
}

int cyusb_control_read(cyusb_handle* handle, unsigned char request, unsigned short value,
                       unsigned short index, unsigned char* data, unsigned short length,
                       unsigned int timeout) {
  return cyusb_control_transfer(handle, 0xC0, request, value, index, data, length, timeout);
}

int cyusb_control_write(cyusb_handle* handle, unsigned char request, unsigned short value,
                        unsigned short index, unsigned char* data, unsigned short length,
                        unsigned int timeout) {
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
  const bool known = error <= -1 && error >= -12;
  std::fprintf(stderr, "%s\n", known ? kTexts[-error - 1] : "Unknown internal error");
}
