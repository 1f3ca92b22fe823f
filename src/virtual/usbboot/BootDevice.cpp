/*
 * Answers control transfers on a boot device's endpoint 0. A handle passes each transfer to its
 * device, which goes through the port (faults, one request at a time) to the device's Standard or
 * Request. Each Request matches the vendor code, direction, wValue, wIndex and length against its
 * own table, then reads or changes the port's BootMemory objects. Jumps and resets call back into
 * the port, which swaps the device on the bus.
 */
#include "virtual/usbboot/BootDevice.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>

#include "virtual/usbboot/UsbBootPort.h"

namespace ox::virt {
namespace {

// Both are vendor type with a device recipient, one per direction; a vendor request aimed at an
// interface or endpoint matches neither and stalls.
constexpr uint8_t kOut = 0x40;  // vendor request to the device
constexpr uint8_t kIn = 0xC0;   // vendor request from the device
constexpr int kStall = LIBUSB_ERROR_PIPE;
// The bytes in memory have already changed by the time BootMemory reports that its file could not
// take them.
constexpr int kNotKept = LIBUSB_ERROR_IO;  // the memory's file cannot be written

// Holds the device by shared_ptr, so an open handle keeps it alive after it leaves the bus; Gone()
// then turns the calls into LIBUSB_ERROR_NO_DEVICE.
class BootDeviceHandle : public platform::UsbDeviceHandle {
 public:
  explicit BootDeviceHandle(std::shared_ptr<BootDevice> device) : device(std::move(device)) {}
  // Only interface 0 exists and any other gives LIBUSB_ERROR_NOT_FOUND; for interface 0,
  // KernelDriverActive returns 0, meaning no driver.
  int ClaimInterface(int interface) override { return Gone() ? Gone() : Interface(interface); }
  int ReleaseInterface(int interface) override { return Gone() ? Gone() : Interface(interface); }
  int KernelDriverActive(int interface) override { return Gone() ? Gone() : Interface(interface); }
  // No kernel driver binds a boot device.
  int DetachKernelDriver(int) override { return Gone() ? Gone() : LIBUSB_ERROR_NOT_FOUND; }
  int AttachKernelDriver(int) override { return Gone() ? Gone() : LIBUSB_ERROR_NOT_FOUND; }
  int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length, unsigned) override {
    if (Gone()) return Gone();
    if (length > 0 && !data) return LIBUSB_ERROR_INVALID_PARAM;
    return device->Transfer(requestType, request, value, index, data, length);
  }
  // The kernel turns these into standard requests on endpoint 0.
  int GetConfiguration(int& configuration) override {
    uint8_t value = 0;
    const int result = ControlTransfer(0x80, LIBUSB_REQUEST_GET_CONFIGURATION, 0, 0, &value, 1, 0);
    if (result == 1) configuration = value;
    // A one-byte reply means success. A zero-byte reply becomes LIBUSB_ERROR_IO, and negative
    // codes such as a stall pass through unchanged.
    return result < 0 ? result : result == 1 ? 0 : LIBUSB_ERROR_IO;
  }
  int SetConfiguration(int configuration) override {
    // A negative value, libusb's -1 for unconfigured, goes out as 0. Standard accepts only 0 and
    // 1, so 2 stalls.
    const auto value = static_cast<uint16_t>(configuration < 0 ? 0 : configuration);
    return ControlTransfer(0x00, LIBUSB_REQUEST_SET_CONFIGURATION, value, 0, nullptr, 0, 0);
  }
  int SetInterfaceAltSetting(int interface, int altSetting) override {
    // Interfaces other than 0 fail before any transfer is made; on interface 0, Standard stalls
    // every setting but 0.
    if (const int claimed = Interface(interface)) return claimed;
    return ControlTransfer(0x01, LIBUSB_REQUEST_SET_INTERFACE, static_cast<uint16_t>(altSetting),
                           static_cast<uint16_t>(interface), nullptr, 0, 0);
  }
  int ClearHalt(uint8_t endpoint) override {
    // Endpoints 0x00 and 0x80 succeed and any other stalls, since Standard ignores only the
    // direction bit.
    return ControlTransfer(0x02, LIBUSB_REQUEST_CLEAR_FEATURE, 0, endpoint, nullptr, 0, 0);
  }
  // The boot device comes back from a port reset as itself.
  int ResetDevice() override { return Gone(); }
  // Nothing but endpoint 0: usbfs refuses the endpoint (ENOENT), which
  // libusb reports as an I/O error.
  int BulkTransfer(uint8_t, uint8_t*, int, int& transferred, unsigned) override {
    transferred = 0;
    return Gone() ? Gone() : LIBUSB_ERROR_IO;
  }
  int InterruptTransfer(uint8_t, uint8_t*, int, int& transferred, unsigned) override {
    transferred = 0;
    return Gone() ? Gone() : LIBUSB_ERROR_IO;
  }

 private:
  int Gone() const { return device->OnBus() ? 0 : LIBUSB_ERROR_NO_DEVICE; }
  static int Interface(int interface) { return interface == 0 ? 0 : LIBUSB_ERROR_NOT_FOUND; }
  std::shared_ptr<BootDevice> device;
};

// FX3 memory as the ROM loader maps it into the RAM file.
constexpr uint32_t kItcmSize = 0x4000;
constexpr uint32_t kSysmemBase = 0x40000000;
constexpr uint32_t kSysmemSize = 0x80000;

// The RAM file offset of [address, address + length), or -1 outside.
int64_t Fx3RamOffset(uint32_t address, uint32_t length) {
  // The 64-bit sums keep address + length from wrapping. I-TCM offsets equal their addresses:
  // 0x3F00 with 0x100 bytes maps to 0x3F00. With 0x200 bytes it crosses 0x4000, and since it lies
  // below system RAM, the result is -1.
  if (uint64_t{address} + length <= kItcmSize) return address;
  // System RAM follows the I-TCM in the file, so 0x40000100 maps to 0x100 + 0x4000 = 0x4100.
  if (address >= kSysmemBase && uint64_t{address} - kSysmemBase + length <= kSysmemSize)
    return int64_t{address} - kSysmemBase + kItcmSize;
  return -1;
}

constexpr uint32_t kFx20RamBase = 0x10008000;
constexpr uint32_t kSectorSize = 0x10000;
constexpr uint32_t kSpiPage = 256;
constexpr uint32_t kFx20Page = 2048;

}  // namespace

std::unique_ptr<platform::UsbDeviceHandle> BootDevice::Open(int& error) {
  error = 0;
  return std::make_unique<BootDeviceHandle>(shared_from_this());
}

int BootDevice::Transfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                         uint8_t* data, uint16_t length) {
  return port.Transfer(*this, requestType, request, value, index, data, length);
}

int Fx3RomLoader::Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                          uint8_t* data, uint16_t length) {
  if (requestType != kOut || request != 0xA0) return kStall;
  // wIndex carries the high half and wValue the low half: index 0x4000 with value 0x0010 gives
  // 0x40000010.
  const uint32_t address = uint32_t{index} << 16 | value;
  if (length == 0) {
    const int64_t entry = Fx3RamOffset(address, 4);
    if (entry < 0) return kStall;
    const std::vector<uint8_t>& ram = port.Fx3Ram().Bytes();
    // sizeof counts the closing NUL, so the text and its zero byte must both sit at the entry. The
    // size test keeps memcmp inside the RAM vector.
    const size_t signature = sizeof kFx3ProgrammerSignature;
    const bool programmer =
        size_t(entry) + signature <= ram.size() &&
        std::memcmp(ram.data() + entry, kFx3ProgrammerSignature, signature) == 0;
    // In either case the port swaps this device off the bus before the reply of 0 goes back.
    if (programmer) {
      port.StartProgrammer();
    } else {
      port.RunCamera();
    }
    return 0;
  }
  const int64_t offset = Fx3RamOffset(address, length);
  if (length > 4096 || offset < 0) return kStall;
  return port.Fx3Ram().Write(size_t(offset), data, length) ? int{length} : kNotKept;
}

int Fx3FlashProgrammer::Eeprom(bool write, uint16_t select, uint16_t offset, uint8_t* data,
                               uint16_t length) {
  const uint32_t size = port.Settings().eepromSize;
  // Parts of 128 KiB take the upper half at select + 4; smaller ones wrap
  // their address within the part, as the chips do.
  const bool large = size > 0x10000;
  const uint32_t parts = large ? 4 : 8;
  if (select >= 8 || length > 4096) return kStall;
  const uint32_t part = large ? select % 4 : select;
  const uint32_t window = large ? 0x10000 : size;
  // For 128 KiB parts, select 5 is part 1's upper half: base 0x20000 + 0x10000 = 0x30000, with a
  // 0x10000 window. For 32 KiB parts, select 3 starts at 0x18000 with a 0x8000 window.
  const size_t base = size_t{part} * size + (large ? size_t{select / 4u} * 0x10000 : 0);
  if (part >= parts) return kStall;
  BootMemory& memory = port.Eeprom();
  for (uint32_t done = 0; done < length;) {
    // Offsets wrap within the window. With 32 KiB parts, offset 0x7FF0 and 0x20 bytes go as 0x10
    // bytes at 0x7FF0, then 0x10 bytes at 0.
    const uint32_t at = (offset + done) % window;
    const uint32_t chunk = std::min<uint32_t>(length - done, window - at);
    if (write) {
      if (!memory.Write(base + at, data + done, chunk)) return kNotKept;
    } else {
      std::memcpy(data + done, memory.Bytes().data() + base + at, chunk);
    }
    done += chunk;
  }
  return length;
}

int Fx3FlashProgrammer::Request(uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, uint8_t* data, uint16_t length) {
  BootMemory& flash = port.SpiFlash();
  if (requestType == kIn && request == 0xB0 && value == 0 && index == 0 && length >= 8) {
    std::memcpy(data, "FX3PROG", 8);
    return 8;
  }
  if (requestType == kOut && request == 0xBA) return Eeprom(true, value, index, data, length);
  if (requestType == kIn && request == 0xBB) return Eeprom(false, value, index, data, length);
  if (requestType == kOut && request == 0xC2 && value == 0 && length <= 4096) {
    // wIndex counts 256-byte pages, so index 16 is byte 4096. Programming only clears bits, and it
    // stalls while an erase is still pending.
    const uint64_t at = uint64_t{index} * kSpiPage;
    if (busy != 0 || !flash.Holds(at, length)) return kStall;
    return flash.Program(size_t(at), data, length) ? int{length} : kNotKept;
  }
  if (requestType == kOut && request == 0xC4 && value == 1 && length == 0) {
    const uint64_t at = uint64_t{index} * kSectorSize;
    if (busy != 0 || !flash.Holds(at, kSectorSize)) return kStall;
    if (!flash.Fill(size_t(at), kSectorSize, 0xFF)) return kNotKept;
    // The fill happens at once, but the status stays busy for busyPolls reads, or for good under
    // busyForever.
    busy = port.Settings().faults.busyForever ? -1 : port.Settings().busyPolls;
    return 0;
  }
  if (requestType == kIn && request == 0xC4 && value == 0 && index == 0 && length == 1) {
    // With busy at 3, the reads give 1, 1, 1, then 0; at -1 it never counts down.
    data[0] = busy != 0 ? 1 : 0;
    if (busy > 0) --busy;
    return 1;
  }
  if (requestType == kOut && request == 0xB1 && value == 0 && index == 0) {
    port.RunCamera();
    return length;
  }
  return kStall;
}

int Fx20BootLoader::Request(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                            uint8_t* data, uint16_t length) {
  // Erase is instant here, and 0xB5 always reports done for a 64 KiB sector that lies inside the
  // flash.
  BootMemory& flash = port.Fx20Flash();
  if (requestType == kOut && request == 0xB4 && value == 0 && length == 0) {
    const uint64_t at = uint64_t{index} * kSectorSize;
    if (!flash.Holds(at, kSectorSize)) return kStall;
    return flash.Fill(size_t(at), kSectorSize, 0xFF) ? 0 : kNotKept;
  }
  if (requestType == kIn && request == 0xB5 && value == 1 && length == 1) {
    if (!flash.Holds(uint64_t{index} * kSectorSize, kSectorSize)) return kStall;
    data[0] = 0;  // erase done
    return 1;
  }
  // Pages are 2048 bytes, so index 5 is byte 10240. A program may be shorter than a page, but a
  // read must be a whole page.
  const uint64_t page = uint64_t{index} * kFx20Page;
  if (requestType == kOut && request == 0xB2 && value == 0 && length <= kFx20Page) {
    if (!flash.Holds(page, length)) return kStall;
    return flash.Program(size_t(page), data, length) ? int{length} : kNotKept;
  }
  if (requestType == kIn && request == 0xB3 && value == 0 && length == kFx20Page) {
    if (!flash.Holds(page, length)) return kStall;
    std::memcpy(data, flash.Bytes().data() + page, length);
    return length;
  }
  if (requestType == kOut && request == 0xA0 && length > 0 && length <= 512) {
    // RAM starts at 0x10008000, so 0x10008200 lands at file offset 0x200. Writes take up to 512
    // bytes, and there is no jump form.
    const uint32_t address = uint32_t{index} << 16 | value;
    if (address < kFx20RamBase || !port.Fx20Ram().Holds(address - kFx20RamBase, length))
      return kStall;
    return port.Fx20Ram().Write(address - kFx20RamBase, data, length) ? int{length} : kNotKept;
  }
  if (requestType == kOut && request == 0xE0 && value == 0 && index == 0 && length == 0) {
    port.RunCamera();
    return 0;
  }
  return kStall;
}

}  // namespace ox::virt
