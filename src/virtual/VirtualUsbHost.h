// The USB buses of the virtual board: every device with its bus, port
// chain, speed and descriptor, root hubs included, as libusb lists them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace ox::virt {

// One device on the simulated bus. Devices that answer vendor requests (boot
// loaders) override Open; others refuse it as usbfs refuses a device whose
// interfaces a kernel driver holds and that offers nothing to claim.
class UsbDevice {
 public:
  explicit UsbDevice(platform::UsbDeviceInfo info) : info(std::move(info)) {}
  virtual ~UsbDevice() = default;
  const platform::UsbDeviceInfo& Info() const { return info; }
  virtual std::unique_ptr<platform::UsbDeviceHandle> Open(int& error);

 private:
  platform::UsbDeviceInfo info;
};

class VirtualUsbHost : public platform::UsbHost {
 public:
  void Attach(std::shared_ptr<UsbDevice> device);
  // Unplugs the device at `bus` with `ports`; false when there is none.
  bool Detach(uint8_t bus, const std::vector<uint8_t>& ports);
  std::shared_ptr<UsbDevice> Find(uint8_t bus, const std::vector<uint8_t>& ports) const;

  int ListDevices(std::vector<platform::UsbDeviceInfo>& devices) override;
  std::unique_ptr<platform::UsbDeviceHandle> Open(const platform::UsbDeviceInfo& device,
                                                  int& error) override;

 private:
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<UsbDevice>> devices;
};

}  // namespace ox::virt
