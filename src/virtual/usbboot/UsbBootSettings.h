// What a board says about the boot side of a maker camera's USB bridge:
// which bridge it is, the memories behind it, and the faults it is armed
// with. Defaults describe an FX3 with four 128 KiB I2C EEPROMs and 1 MiB of
// SPI flash.
#pragma once

#include <cstdint>

namespace ox::virt {

enum class BridgeChip { Fx3, Fx20 };

struct UsbBootFaults {
  // Vendor requests with this code stall (LIBUSB_ERROR_PIPE): `stallCount`
  // of them after letting `stallSkip` through. -1: none.
  int stallRequest = -1;
  int stallCount = 0;
  int stallSkip = 0;
  // Host-to-device requests with this code take only half their data (the
  // transfer reports the shorter count): the next `shortCount` of them.
  int shortRequest = -1;
  int shortCount = 0;
  // Read-back requests (FX3 programmer 0xBB, FX20 0xB3) that return one
  // byte changed: the next N of them.
  int corruptReads = 0;
  // The FX3 drops off the bus when it jumps into the flash programmer and
  // never comes back.
  bool neverReenumerates = false;
  // The SPI flash stays busy after an erase.
  bool busyForever = false;
};

struct UsbBootSettings {
  BridgeChip chip = BridgeChip::Fx3;
  // Size of each I2C EEPROM behind the FX3 (1 KiB to 128 KiB, a power of
  // two). Eight device selects: eight parts up to 64 KiB, or four 128 KiB
  // parts whose upper halves answer select + 4.
  uint32_t eepromSize = 131072;
  uint32_t spiFlashSize = 1 << 20;
  // The flash behind the FX20 that holds the FPGA bitstream.
  uint32_t fx20FlashSize = 4 << 20;
  // Status reads an SPI sector erase stays busy for.
  int busyPolls = 3;
  UsbBootFaults faults;
};

}  // namespace ox::virt
