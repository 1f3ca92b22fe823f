/*
 * Keeps the simulated bus as a locked list of shared devices. Attach and Detach set each device's
 * on-bus flag, so handles that keep a device can tell it has left. Open finds a device by bus and
 * port chain and delegates to that device's Open, which by default refuses.
 */
#include "virtual/VirtualUsbHost.h"

#include <libusb.h>

#include <algorithm>

namespace ox::virt {

std::unique_ptr<platform::UsbDeviceHandle> UsbBusDevice::Open(int& error) {
  error = LIBUSB_ERROR_NOT_SUPPORTED;
  return nullptr;
}

void VirtualUsbHost::Attach(std::shared_ptr<UsbBusDevice> device) {
  std::lock_guard lock(mutex);
  device->onBus = true;
  devices.push_back(std::move(device));
}

uint8_t VirtualUsbHost::NewAddress(uint8_t bus) {
  std::lock_guard lock(mutex);
  uint8_t& last = lastAddress[bus];
  // The map starts each bus at 0, so the first address is 1; after 127 it wraps to 1.
  last = last >= 127 ? 1 : last + 1;
  return last;
}

bool VirtualUsbHost::Detach(uint8_t bus, const std::vector<uint8_t>& ports) {
  std::lock_guard lock(mutex);
  const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& device) {
    return device->Info().bus == bus && device->Info().ports == ports;
  });
  if (found == devices.end()) return false;
  (*found)->onBus = false;
  devices.erase(found);
  return true;
}

std::shared_ptr<UsbBusDevice> VirtualUsbHost::Find(uint8_t bus,
                                                   const std::vector<uint8_t>& ports) const {
  std::lock_guard lock(mutex);
  for (const auto& device : devices) {
    if (device->Info().bus == bus && device->Info().ports == ports) return device;
  }
  return nullptr;
}

int VirtualUsbHost::ListDevices(std::vector<platform::UsbDeviceInfo>& list) {
  std::lock_guard lock(mutex);
  list.clear();
  for (const auto& device : devices) list.push_back(device->Info());
  return 0;
}

std::unique_ptr<platform::UsbDeviceHandle> VirtualUsbHost::Open(
    const platform::UsbDeviceInfo& wanted, int& error) {
  // Find locks on its own, so the device's Open runs without the host mutex; the first device
  // matching the bus and port chain wins.
  const std::shared_ptr<UsbBusDevice> device = Find(wanted.bus, wanted.ports);
  if (!device) {
    error = LIBUSB_ERROR_NO_DEVICE;
    return nullptr;
  }
  return device->Open(error);
}

}  // namespace ox::virt
