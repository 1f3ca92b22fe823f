// The USB buses of the virtual board: every device with its bus, port
// chain, speed and descriptor, root hubs included, as libusb lists them.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace ox::virt {

// One device on the simulated bus. Devices that answer vendor requests (boot
// loaders) override Open; others refuse it as usbfs refuses a device whose
// interfaces a kernel driver holds and that offers nothing to claim.
class UsbBusDevice {
 public:
  explicit UsbBusDevice(platform::UsbDeviceInfo info) : info(std::move(info)) {}
  virtual ~UsbBusDevice() = default;
  const platform::UsbDeviceInfo& Info() const { return info; }
  virtual std::unique_ptr<platform::UsbDeviceHandle> Open(int& error);
  // Whether the device is on the bus: a handle opened before it left
  // answers LIBUSB_ERROR_NO_DEVICE from then on, even when a device comes
  // back at the same port.
  bool OnBus() const { return onBus; }

 private:
  friend class VirtualUsbHost;
  platform::UsbDeviceInfo info;
  std::atomic<bool> onBus{false};
};

class VirtualUsbHost : public platform::UsbHost {
 public:
  void Attach(std::shared_ptr<UsbBusDevice> device);
  // The address the next device that enumerates on `bus` gets (1 to 127,
  // then round again), as the host controller hands them out.
  uint8_t NewAddress(uint8_t bus);
  // Unplugs the device at `bus` with `ports`; false when there is none.
  bool Detach(uint8_t bus, const std::vector<uint8_t>& ports);
  std::shared_ptr<UsbBusDevice> Find(uint8_t bus, const std::vector<uint8_t>& ports) const;

  int ListDevices(std::vector<platform::UsbDeviceInfo>& devices) override;
  std::unique_ptr<platform::UsbDeviceHandle> Open(const platform::UsbDeviceInfo& device,
                                                  int& error) override;

 private:
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<UsbBusDevice>> devices;
  std::map<uint8_t, uint8_t> lastAddress;
};

}  // namespace ox::virt
