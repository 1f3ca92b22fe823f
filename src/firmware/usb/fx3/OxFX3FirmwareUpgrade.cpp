/*
 * Runs an FX3 upgrade. It checks the arguments, then opens the access layer's device table,
 * retrying up to five times. Each device whose product ID is an FX3 boot ID causes the table to be
 * reopened for that vendor and product. The RAM, I2C or SPI download then runs on handle 0 of the
 * reopened table. The last download's result is returned, and TableCloser closes the table on
 * every return once it exists.
 */
#include "firmware/usb/fx3/OxFX3FirmwareUpgrade.h"

#include <orvanesdk/OxCyusb.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "log/OxLogger.h"
#include "platform/Platform.h"

namespace {

constexpr int kAttempts = 5;
constexpr uint16_t kVendorCypress = 0x04B4;

// The product IDs an FX3 answers with in its boot states.
bool IsBootProduct(uint16_t product) {
  // Devices with any other product ID are skipped without a download.
  return product == 0x00F3 || product == 0x4720 || product == 0x0053;
}

int Download(OX_FX3_FW_TARGET target, cyusb_handle* handle, const std::string& path,
             const OxFirmwareProgress& progress) {
  switch (target) {
    case OX_FX3_FW_TARGET_RAM: return fx3_usbboot_download(handle, path.c_str(), progress);
    case OX_FX3_FW_TARGET_I2C: return fx3_i2cboot_download(handle, path.c_str(), progress);
    case OX_FX3_FW_TARGET_SPI: return fx3_spiboot_download(handle, path.c_str(), progress);
  }
  // Reached only for values outside the three targets, returning the same -22 as a failed
  // ValidTarget.
  return -22;
}

bool ValidTarget(OX_FX3_FW_TARGET target) {
  return target == OX_FX3_FW_TARGET_RAM || target == OX_FX3_FW_TARGET_I2C ||
         target == OX_FX3_FW_TARGET_SPI;
}

// Closes the access layer's table however the upgrade ends.
struct TableCloser {
  ~TableCloser() { cyusb_close(); }
};

}  // namespace

int OxFX3FirmwareUpgradeLinux::StartFX3FWUpgrade(OX_FX3_FW_TARGET target, const std::string& path,
                                                 OxFirmwareProgress progress) {
  if (path.empty()) {
    OX_ERROR("Firmware binary or target not specified");
    return -1;
  }
  // The file is opened only to test that it can be read, and it is closed at once.
  if (!std::ifstream(path, std::ios::binary)) {
    OX_ERROR("Cannot open firmware file '{}': {}", path, std::strerror(errno));
    return -1;
  }
  if (target == 0) {
    OX_ERROR("Firmware binary or target not specified");
    return -1;
  }
  // Created only after the argument checks, so those early returns never call cyusb_close.
  const TableCloser closer;
  int count = 0;
  // Up to five opens, one second apart. `count` keeps the number of devices from the last try.
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    count = cyusb_open();
    if (count > 0) break;
    OX_ERROR("No devices found, attempt {} of 5", attempt);
    ox::platform::Current().SleepFor(std::chrono::seconds(1));
  }
  if (count <= 0) return -19;

  OX_INFO("Found {} device(s)", count);
  int result = 0;
  for (int index = 0; index < count; ++index) {
    cyusb_handle* handle = cyusb_gethandle(index);
    if (!handle) {
      OX_ERROR("Error: Failed to get device");
      continue;
    }
    OX_INFO("Found device {}", index);
    const uint16_t product = cyusb_getproduct(handle);
    if (!IsBootProduct(product)) continue;
    // From here, index 0 of the reopened table is the device the download writes to.
    const int opened = cyusb_open(kVendorCypress, product);
    if (opened == -13) {
      OX_ERROR("Error in initializing libusb library");
      return -13;
    }
    if (opened == -19) {
      OX_ERROR("No devices found");
      return -19;
    }
    if (!ValidTarget(target)) {
      OX_ERROR("Error: Invalid target specified");
      return -22;
    }
    result = Download(target, cyusb_gethandle(0), path, progress);
    if (result == 0) {
      OX_INFO("FX3 firmware programming completed");
      ox::platform::Current().SleepFor(std::chrono::milliseconds(100));
      unsigned char unused = 0;
      // After a successful download, vendor request 0xB1 sends one byte. Its result is ignored.
      cyusb_control_write(cyusb_gethandle(0), 0xB1, 0, 0, &unused, 1, 1000);
    } else {
      OX_ERROR("Error: FX3 firmware programming failed");
      // Codes 1 to 9 are logged as given. Every other failure is logged as -1, while the real code
      // is still returned.
      if (result >= 1 && result <= 9) {
        OX_ERROR("Error: Firmware download failed unexpectedly with error code: {}", result);
      } else {
        OX_ERROR(
            "Error: Firmware download failed unexpectedly with error code: -1 (unknown error)");
      }
    }
  }
  return result;
}
