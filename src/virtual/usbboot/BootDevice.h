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

  // One request, already past the port's faults: the byte count or a
  // LIBUSB_ERROR_* code.
  virtual int Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length) = 0;

 protected:
  UsbBootPort& port;
};

// The FX3's ROM bootloader: 0xA0 writes RAM (up to 4096 bytes within the
// I-TCM or the system RAM), 0xA0 without data jumps to its address.
class Fx3RomLoader : public BootDevice {
 public:
  using BootDevice::BootDevice;
  int Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length) override;
};

// The flash programmer running in FX3 RAM.
class Fx3FlashProgrammer : public BootDevice {
 public:
  using BootDevice::BootDevice;
  int Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length) override;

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
};

// The text at the entry point of the virtual flash programmer's image
// (data/fx3_images/cyfxflashprog.img); the ROM loader starts the
// programmer when it jumps to it.
inline constexpr char kFx3ProgrammerSignature[] = "oxvirtual FX3 flash programmer";

}  // namespace ox::virt
