/*
 * Swaps a camera and its bridge's boot devices on one bus port, and runs their control transfers
 * one at a time. A mode change records the mode text in the state store; Become then detaches
 * whatever is at the port and attaches the camera, a new boot device, or nothing. The memories
 * live here, so RAM loaded through the ROM loader is still there after the swap to the programmer.
 */
#include "virtual/usbboot/UsbBootPort.h"

#include <libusb.h>

#include "virtual/usbboot/BootDevice.h"

namespace ox::virt {
namespace {

std::string FileOf(const std::string& folder, const std::string& name, const char* memory) {
  // An empty folder gives "", which keeps the memory in this object only; folder s with name cam
  // gives s/cam-eeprom.bin.
  return folder.empty() ? "" : folder + "/" + name + "-" + memory + ".bin";
}

uint32_t EepromBytes(uint32_t partSize) {
  // For example, 128 KiB parts make 512 KiB in all, and 32 KiB parts make 256 KiB.
  return partSize > 0x10000 ? 4 * partSize : 8 * partSize;
}

const char* ModeText(UsbBootPort::Mode mode) {
  switch (mode) {
    case UsbBootPort::Mode::Loader: return "loader";
    case UsbBootPort::Mode::Programmer: return "programmer";
    default: return "";
  }
}

constexpr uint32_t kFx3RamSize = 0x4000 + 0x80000;
constexpr uint32_t kFx20RamSize = 0x80000;

}  // namespace

UsbBootPort::UsbBootPort(VirtualUsbHost& host, uint8_t bus, std::vector<uint8_t> ports,
                         const UsbBootSettings& settings, const std::string& stateFolder,
                         const std::string& name)
    : host(host),
      bus(bus),
      ports(std::move(ports)),
      settings(settings),
      faults(settings.faults),
      store(stateFolder, name),
      camera(host.Find(bus, this->ports)),
      fx3Ram(FileOf(stateFolder, name, "fx3-ram"), kFx3RamSize, 0x00),
      eeprom(FileOf(stateFolder, name, "eeprom"), EepromBytes(settings.eepromSize), 0xFF),
      spiFlash(FileOf(stateFolder, name, "spi-flash"), settings.spiFlashSize, 0xFF),
      fx20Ram(FileOf(stateFolder, name, "fx20-ram"), kFx20RamSize, 0x00),
      fx20Flash(FileOf(stateFolder, name, "fx20-flash"), settings.fx20FlashSize, 0xFF) {
  // The camera pointer was taken above, before any Become detaches it. "programmer" is honoured
  // only on an FX3; on an FX20 it is reported as corrupt and the camera stays.
  const std::string kept = store.Load();
  const bool programmer = kept == ModeText(Mode::Programmer);
  if (kept == ModeText(Mode::Loader) || (programmer && settings.chip == BridgeChip::Fx3)) {
    Become(programmer ? Mode::Programmer : Mode::Loader);
  } else if (!kept.empty()) {
    store.ReportCorrupt("unknown boot state '" + kept + "'");
  }
}

void UsbBootPort::EnterBootloader() {
  std::lock_guard lock(mutex);
  if (mode != Mode::Camera) return;
  Keep(Mode::Loader);
  Become(Mode::Loader);
}

bool UsbBootPort::CameraOffBus() const {
  std::lock_guard lock(mutex);
  return mode != Mode::Camera;
}

UsbBootPort::Mode UsbBootPort::CurrentMode() const {
  std::lock_guard lock(mutex);
  return mode;
}

// This runs inside Transfer's lock, which is why the mutex is recursive. Under neverReenumerates
// nothing is recorded, so the store keeps "loader" and the next process finds the loader again.
void UsbBootPort::StartProgrammer() {
  std::lock_guard lock(mutex);
  if (faults.neverReenumerates) {
    Become(Mode::Gone);
    return;
  }
  Keep(Mode::Programmer);
  Become(Mode::Programmer);
}

void UsbBootPort::RunCamera() {
  std::lock_guard lock(mutex);
  Keep(Mode::Camera);
  Become(Mode::Camera);
}

bool UsbBootPort::Keep(Mode kept) {
  return store.Update([&](std::string& payload) {
    payload = ModeText(kept);
    return true;
  });
}

std::shared_ptr<UsbBusDevice> UsbBootPort::MakeDevice(Mode next) {
  if (next == Mode::Camera) return camera;
  if (next == Mode::Gone) return nullptr;
  platform::UsbDeviceInfo info;
  info.bus = bus;
  info.ports = ports;
  info.address = host.NewAddress(bus);
  info.speed = LIBUSB_SPEED_HIGH;
  info.vendorId = kVendor;
  info.numConfigurations = 1;
  // An FX20 has a single boot device, whatever the mode.
  if (settings.chip == BridgeChip::Fx20) {
    info.productId = kFx20Product;
    return std::make_shared<Fx20BootLoader>(info, *this);
  }
  if (next == Mode::Programmer) {
    info.productId = kFx3ProgrammerProduct;
    return std::make_shared<Fx3FlashProgrammer>(info, *this);
  }
  info.productId = kFx3RomProduct;
  return std::make_shared<Fx3RomLoader>(info, *this);
}

void UsbBootPort::Become(Mode next) {
  host.Detach(bus, ports);
  mode = next;
  if (auto device = MakeDevice(next)) host.Attach(std::move(device));
}

int UsbBootPort::Transfer(BootDevice& device, uint8_t requestType, uint8_t request, uint16_t value,
                          uint16_t index, uint8_t* data, uint16_t length) {
  std::lock_guard lock(mutex);
  if (!device.OnBus()) return LIBUSB_ERROR_NO_DEVICE;
  // The fault matches the request code alone, whether standard or vendor. With skip 1 and count 2,
  // one matching request passes, the next two stall, and all later ones pass.
  if (request == faults.stallRequest && faults.stallCount > 0) {
    if (faults.stallSkip > 0) {
      --faults.stallSkip;
    } else {
      --faults.stallCount;
      return LIBUSB_ERROR_PIPE;
    }
  }
  const bool out = (requestType & 0x80) == 0;
  // Halves the OUT data: 7 bytes become 3, and the device sees and reports only those 3.
  if (out && request == faults.shortRequest && faults.shortCount > 0 && length > 1) {
    --faults.shortCount;
    length /= 2;
  }
  // Type bits 00 mark a standard request. Class requests go to Request, which stalls them.
  const bool standard = (requestType & 0x60) == 0;
  const int result = standard ? device.Standard(requestType, request, value, index, data, length)
                              : device.Request(requestType, request, value, index, data, length);
  const bool readBack = !out && (request == 0xBB || request == 0xB3);
  if (readBack && result > 0 && faults.corruptReads > 0) {
    --faults.corruptReads;
    // Flips the middle byte of the read, so a 2048-byte read alters byte 1024.
    data[result / 2] ^= 0x5A;
  }
  return result;
}

}  // namespace ox::virt
