// The boot side of a maker camera's USB bridge. When the camera's bridge
// is told to enter its bootloader, the camera drops off the bus and its
// bridge comes back at the same port, with a new address, as its boot
// device:
//
//   FX3   04B4:00F3  the ROM bootloader (RAM writes and the jump, 0xA0).
//         Jumping into the virtual flash programmer's image brings the
//         bridge back once more as 04B4:4720, the flash programmer (0xB0
//         "FX3PROG", I2C EEPROM 0xBA/0xBB, SPI flash 0xC2/0xC4, 0xB1 reset).
//   FX20  04B4:00E1  the boot loader (flash 0xB4/0xB5/0xB2/0xB3, RAM 0xA0,
//         start 0xE0).
//
// Jumping into any other RAM image, the programmer's reset (0xB1) and the
// FX20's start (0xE0) run the camera's firmware: the boot device leaves and
// the camera comes back. Which device is on the bus is kept in the state
// folder ("<name>.state"), so a camera sent into boot mode by one process
// is a boot device for the next. The memories are plain files beside it:
//
//   <name>-fx3-ram.bin     16 KiB I-TCM (0x00000000) then 512 KiB system
//                          RAM (0x40000000)
//   <name>-eeprom.bin      the I2C EEPROMs, device 0 first
//   <name>-spi-flash.bin   the SPI flash
//   <name>-fx20-ram.bin    512 KiB of FX20 RAM from 0x10008000
//   <name>-fx20-flash.bin  the FPGA's flash behind the FX20
//
// Every request of every boot device passes through here, one at a time,
// where the board's faults are applied.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "virtual/DeviceStateStore.h"
#include "virtual/VirtualUsbHost.h"
#include "virtual/usbboot/BootMemory.h"
#include "virtual/usbboot/UsbBootSettings.h"

namespace ox::virt {

class BootDevice;

class UsbBootPort {
 public:
  enum class Mode { Camera, Loader, Programmer, Gone };

  static constexpr uint16_t kVendor = 0x04B4;
  static constexpr uint16_t kFx3RomProduct = 0x00F3;
  static constexpr uint16_t kFx3ProgrammerProduct = 0x4720;
  static constexpr uint16_t kFx20Product = 0x00E1;

  // The camera must already be on `host` at `bus`/`ports`. `stateFolder`
  // "" keeps everything in memory.
  UsbBootPort(VirtualUsbHost& host, uint8_t bus, std::vector<uint8_t> ports,
              const UsbBootSettings& settings, const std::string& stateFolder,
              const std::string& name);

  // The bridge's bootloader request.
  void EnterBootloader();
  // Whether the camera is off the bus (its bridge answers nothing).
  bool CameraOffBus() const;
  Mode CurrentMode() const;

  // One control transfer to `device`, faults applied: as libusb returns it.
  int Transfer(BootDevice& device, uint8_t requestType, uint8_t request, uint16_t value,
               uint16_t index, uint8_t* data, uint16_t length);

  // Called by the boot devices, inside Transfer.
  void StartProgrammer();
  void RunCamera();
  const UsbBootSettings& Settings() const { return settings; }
  BootMemory& Fx3Ram() { return fx3Ram; }
  BootMemory& Eeprom() { return eeprom; }
  BootMemory& SpiFlash() { return spiFlash; }
  BootMemory& Fx20Ram() { return fx20Ram; }
  BootMemory& Fx20Flash() { return fx20Flash; }

 private:
  void Become(Mode mode);
  std::shared_ptr<UsbBusDevice> MakeDevice(Mode mode);
  bool Keep(Mode mode);

  VirtualUsbHost& host;
  uint8_t bus;
  std::vector<uint8_t> ports;
  UsbBootSettings settings;
  UsbBootFaults faults;  // what is left of the armed faults
  DeviceStateStore store;
  std::shared_ptr<UsbBusDevice> camera;
  BootMemory fx3Ram;
  BootMemory eeprom;
  BootMemory spiFlash;
  BootMemory fx20Ram;
  BootMemory fx20Flash;

  mutable std::recursive_mutex mutex;
  Mode mode = Mode::Camera;
};

}  // namespace ox::virt
