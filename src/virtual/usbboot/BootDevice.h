// The USB boot devices of a maker camera's bridge (see UsbBootPort.h):
// each answers vendor requests on endpoint 0 from its own table and stalls
// (LIBUSB_ERROR_PIPE) anything else: an unknown request, a wrong direction,
// wValue or length, an address outside its memories, a flash request while
// the flash is busy.
#pragma once

#include <memory>

#include "virtual/VirtualUsbHost.h"

namespace ox::virt {

class UsbBootPort;

class BootDevice : public UsbBusDevice, public std::enable_shared_from_this<BootDevice> {
 public:
  BootDevice(platform::UsbDeviceInfo info, UsbBootPort& port) : UsbBusDevice(info), port(port) {}
  std::unique_ptr<platform::UsbDeviceHandle> Open(int& error) override;
  // A control transfer from a handle: through the port, which applies the
  // board's faults and keeps one request at a time.
  int Transfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
               uint16_t length);

  // One vendor request, already past the port's faults: the byte count or
  // a LIBUSB_ERROR_* code.
  virtual int Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length) = 0;
  // One standard request, as every device answers them on endpoint 0: the
  // descriptors (a device descriptor, one configuration with one
  // vendor-specific interface and no endpoints besides endpoint 0, the
  // language list and the product's name), GET/SET_CONFIGURATION (1, or 0
  // to unconfigure), SET_INTERFACE (interface 0, setting 0), GET_STATUS and
  // CLEAR_FEATURE of the device, interface 0 and endpoint 0. Anything else
  // stalls.
  int Standard(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
               uint16_t length);

 protected:
  // The product string (string descriptor 1).
  virtual const char* ProductName() const = 0;

  UsbBootPort& port;

 private:
  int Descriptor(uint16_t value, uint16_t index, uint8_t* data, uint16_t length) const;
  uint8_t configuration = 1;  // the kernel configures a device as it enumerates
};

// The FX3's ROM bootloader: 0xA0 writes RAM (up to 4096 bytes within the
// I-TCM or the system RAM), 0xA0 without data jumps to its address.
class Fx3RomLoader : public BootDevice {
 public:
  using BootDevice::BootDevice;
  int Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length) override;

 protected:
  const char* ProductName() const override { return "FX3 ROM bootloader"; }
};

// The flash programmer running in FX3 RAM.
class Fx3FlashProgrammer : public BootDevice {
 public:
  using BootDevice::BootDevice;
  int Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length) override;

 protected:
  const char* ProductName() const override { return "FX3 flash programmer"; }

 private:
  int Eeprom(bool write, uint16_t select, uint16_t offset, uint8_t* data, uint16_t length);
  int busy = 0;  // status reads left before the erase is done; < 0: never
};

// The FX20's boot loader.
class Fx20BootLoader : public BootDevice {
 public:
  using BootDevice::BootDevice;
  int Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length) override;

 protected:
  const char* ProductName() const override { return "FX20 boot loader"; }
};

// The text at the entry point of the virtual flash programmer's image
// (data/fx3_images/cyfxflashprog.img); the ROM loader starts the
// programmer when it jumps to it.
inline constexpr char kFx3ProgrammerSignature[] = "oxvirtual FX3 flash programmer";

}  // namespace ox::virt
