// A built-in board with a state folder, installed for a test, with one maker
// camera sent into its USB boot mode, and the files its boot device keeps.
#pragma once

#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/BoardTemplate.h"
#include "support/CameraAt.h"
#include "support/TempDir.h"
#include "virtual/Board.h"

using Bytes = std::vector<uint8_t>;

inline Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
inline std::string AsText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class UsbBootBoard {
 public:
  static std::string BoardText() { return ox::virt::DefaultBoardText(); }

  static constexpr const char* kQbs = "/dev/video2";
  static constexpr const char* kFx20 = "/dev/video11";

  // The built-in board whose camera at `device` gets `usbBoot` (the value of
  // its module's usb-boot key, "" for none) and is sent into boot mode.
  explicit UsbBootBoard(const std::string& device = kQbs, const std::string& usbBoot = "",
                        const std::string& stateFile = "", const Bytes& stateContent = {}) {
    std::string text = BoardText();
    if (!usbBoot.empty()) {
      const char* anchor = device == kQbs ? "      bridge-firmware: 24.07.03.01\n"
                                          : "      bridge-firmware: 24.09.01.00\n";
      text = Replaced(text, anchor, anchor + std::string("      usb-boot: ") + usbBoot + "\n");
    }
    if (!stateFile.empty()) state.Write(stateFile, AsText(stateContent));
    std::string error;
    ox::virt::BoardOptions options;
    options.stateFolder = state.Path();
    auto board = ox::virt::LoadBoardText(text, error, options);
    EXPECT_TRUE(board) << error;
    ox::platform::Install(std::move(board));
    setenv("CYUSB_ROOT", ORVANESDK_SOURCE_DATA_DIR, 1);
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    auto camera = CameraAt(device);
    EXPECT_TRUE(camera) << device;
    if (camera) {
      EXPECT_EQ(OxOpen(camera), 0);
      EXPECT_EQ(OxGotoUSBProgramMode(camera), 0);
      OxClose(camera);
    }
  }

  // A file the boot device keeps, by its memory ("eeprom", "spi-flash"...).
  Bytes Memory(const std::string& device, const std::string& memory) const {
    const std::string camera =
        device == kQbs ? "uvc-2b03-0c31-ABC123456" : "uvc-2b03-0c32-FXT000020";
    return AsBytes(state.Read(camera + "-usbboot-" + memory + ".bin"));
  }
  std::string File(const std::string& name, const Bytes& bytes) const {
    return state.Write(name, AsText(bytes));
  }
  // The product IDs of the Cypress devices on the bus, with their addresses.
  static std::vector<std::pair<uint16_t, uint8_t>> BootDevices() {
    std::vector<ox::platform::UsbDeviceInfo> devices;
    ox::platform::Current().Usb().ListDevices(devices);
    std::vector<std::pair<uint16_t, uint8_t>> found;
    for (const auto& device : devices)
      if (device.vendorId == 0x04B4) found.emplace_back(device.productId, device.address);
    return found;
  }

 private:
  TempDir state;
};
