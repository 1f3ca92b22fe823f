/*
 * Lists and opens USB devices through libusb, creating a fresh libusb context for each ListDevices
 * or Open call instead of keeping one for the host's life. UsbContext and DeviceList are scope
 * guards around libusb_init/libusb_exit and the device list, and Describe copies one device's
 * descriptor and topology into a UsbDeviceInfo. Open matches devices by bus and port chain, then
 * moves its context into the returned LinuxUsbDeviceHandle so that libusb_exit runs only after
 * libusb_close. Results pass libusb's codes through unchanged.
 */
#include "platform/LinuxUsbHost.h"

#include <libusb.h>

#include <array>

namespace ox::platform {
namespace {

// One libusb context for the duration of an operation.
class UsbContext {
 public:
  // libusb_init's result is kept because a failed init leaves no context to exit; callers check
  // Status() before using get().
  UsbContext() { status = libusb_init(&context); }
  ~UsbContext() {
    if (status == 0) libusb_exit(context);
  }
  UsbContext(const UsbContext&) = delete;
  UsbContext& operator=(const UsbContext&) = delete;
  int Status() const { return status; }
  libusb_context* get() const { return context; }

 private:
  libusb_context* context = nullptr;
  int status;
};

class DeviceList {
 public:
  // A negative count is a LIBUSB_ERROR_* code and means no list was allocated, so the destructor
  // frees only when count >= 0.
  explicit DeviceList(libusb_context* context) { count = libusb_get_device_list(context, &list); }
  ~DeviceList() {
    // The 1 also drops the list's reference on each device; libusb_open takes its own reference,
    // so an opened handle outlives the list.
    if (count >= 0) libusb_free_device_list(list, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  ssize_t Count() const { return count; }
  // No bounds check: callers keep i in [0, Count()).
  libusb_device* operator[](ssize_t i) const { return list[i]; }

 private:
  libusb_device** list = nullptr;
  ssize_t count;
};

// Returns false when the descriptor cannot be read; callers then skip the device.
bool Describe(libusb_device* device, UsbDeviceInfo& info) {
  libusb_device_descriptor descriptor{};
  if (libusb_get_device_descriptor(device, &descriptor) != 0) return false;
  info.bus = libusb_get_bus_number(device);
  info.address = libusb_get_device_address(device);
  // Room for 7 ports, the deepest chain USB allows; libusb_get_port_numbers returns the depth or a
  // negative code when the chain does not fit or cannot be read.
  std::array<uint8_t, 7> ports{};
  const int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
  // A negative depth gives an empty chain: depth -1 gives {}, depth 2 gives the first two entries.
  info.ports.assign(ports.begin(), ports.begin() + (depth > 0 ? depth : 0));
  info.speed = libusb_get_device_speed(device);
  info.vendorId = descriptor.idVendor;
  info.productId = descriptor.idProduct;
  info.bcdDevice = descriptor.bcdDevice;
  info.deviceClass = descriptor.bDeviceClass;
  info.numConfigurations = descriptor.bNumConfigurations;
  return true;
}

// Keeps the context alive as long as the device stays open.
class LinuxUsbDeviceHandle : public UsbDeviceHandle {
 public:
  // libusb_close in the destructor body runs before the context member is destroyed, so the device
  // is always closed before libusb_exit.
  LinuxUsbDeviceHandle(std::unique_ptr<UsbContext> context, libusb_device_handle* handle)
      : context(std::move(context)), handle(handle) {}
  ~LinuxUsbDeviceHandle() override { libusb_close(handle); }

  int ClaimInterface(int interface) override { return libusb_claim_interface(handle, interface); }
  int ReleaseInterface(int interface) override {
    return libusb_release_interface(handle, interface);
  }
  // 0 when no kernel driver is bound, 1 when one is, or a negative code.
  int KernelDriverActive(int interface) override {
    return libusb_kernel_driver_active(handle, interface);
  }
  int DetachKernelDriver(int interface) override {
    return libusb_detach_kernel_driver(handle, interface);
  }
  int AttachKernelDriver(int interface) override {
    return libusb_attach_kernel_driver(handle, interface);
  }
  int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length, unsigned timeoutMs) override {
    return libusb_control_transfer(handle, requestType, request, value, index, data, length,
                                   timeoutMs);
  }
  int GetConfiguration(int& configuration) override {
    return libusb_get_configuration(handle, &configuration);
  }
  int SetConfiguration(int configuration) override {
    return libusb_set_configuration(handle, configuration);
  }
  int SetInterfaceAltSetting(int interface, int altSetting) override {
    return libusb_set_interface_alt_setting(handle, interface, altSetting);
  }
  int ClearHalt(uint8_t endpoint) override { return libusb_clear_halt(handle, endpoint); }
  int ResetDevice() override { return libusb_reset_device(handle); }
  int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                   unsigned timeoutMs) override {
    return libusb_bulk_transfer(handle, endpoint, data, length, &transferred, timeoutMs);
  }
  int InterruptTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                        unsigned timeoutMs) override {
    return libusb_interrupt_transfer(handle, endpoint, data, length, &transferred, timeoutMs);
  }

 private:
  std::unique_ptr<UsbContext> context;
  libusb_device_handle* handle;
};

}  // namespace

// Clears devices first, so on any failure the caller sees an empty list beside the negative code.
int LinuxUsbHost::ListDevices(std::vector<UsbDeviceInfo>& devices) {
  devices.clear();
  UsbContext context;
  if (context.Status() != 0) return context.Status();
  DeviceList list(context.get());
  if (list.Count() < 0) return static_cast<int>(list.Count());
  for (ssize_t i = 0; i < list.Count(); ++i) {
    UsbDeviceInfo info;
    // A device whose descriptor cannot be read is left out, and the result is still 0.
    if (Describe(list[i], info)) devices.push_back(std::move(info));
  }
  return 0;
}

// Heap-allocated so it can move into the handle on success; on every failure path it is destroyed
// here, after the device list, running libusb_exit.
std::unique_ptr<UsbDeviceHandle> LinuxUsbHost::Open(const UsbDeviceInfo& wanted, int& error) {
  auto context = std::make_unique<UsbContext>();
  if (context->Status() != 0) {
    error = context->Status();
    return nullptr;
  }
  DeviceList list(context->get());
  if (list.Count() < 0) {
    error = static_cast<int>(list.Count());
    return nullptr;
  }
  for (ssize_t i = 0; i < list.Count(); ++i) {
    UsbDeviceInfo info;
    // The address is ignored because it changes at every enumeration; bus plus port chain name the
    // physical socket. Wanted bus 1, ports {1,3} matches the device on bus 1, ports {1,3} whatever
    // its address, and only the first match is tried.
    if (!Describe(list[i], info) || info.bus != wanted.bus || info.ports != wanted.ports) continue;
    libusb_device_handle* handle = nullptr;
    error = libusb_open(list[i], &handle);
    // A failed open ends the search rather than trying later devices; error holds libusb_open's
    // code.
    if (error != 0) return nullptr;
    return std::make_unique<LinuxUsbDeviceHandle>(std::move(context), handle);
  }
  // Also reached when the bus has no devices at all.
  error = LIBUSB_ERROR_NO_DEVICE;
  return nullptr;
}

}  // namespace ox::platform
