// The USB bus of a real board, through libusb.
#pragma once

#include "platform/Platform.h"

namespace ox::platform {

class LinuxUsbHost : public UsbHost {
 public:
  int ListDevices(std::vector<UsbDeviceInfo>& devices) override;
  std::unique_ptr<UsbDeviceHandle> Open(const UsbDeviceInfo& device, int& error) override;
};

}  // namespace ox::platform
