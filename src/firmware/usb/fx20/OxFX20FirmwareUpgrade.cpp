/*
 * Programs a USB device with an FPGA bitstream, FX20 firmware or both, using vendor control
 * transfers. The Start methods and LoadFromSeparateFiles fill an OxFX20ImageBuilder. programDevice
 * then opens the device by vendor and product id with retries, sends the FPGA data before the FX20
 * data through the UsbDevice interface, and closes it. LinuxUsbDevice implements that interface on
 * the platform's UsbHost: it claims interface 0 on open, keeps the handle until close, and records
 * failure text that programDevice copies into its own lastError. Each transfer's progress is
 * scaled so that the whole run reports 0 to 100.
 */
#include "firmware/usb/fx20/OxFX20FirmwareUpgrade.h"

#include <chrono>

#include "log/OxLogger.h"

namespace OxFX20Internal {
namespace {

// These are standard USB request-type bytes: vendor request to the device (0x40) and from the
// device (0xC0).
constexpr uint8_t kOut = 0x40;
constexpr uint8_t kIn = 0xC0;
constexpr unsigned kTimeoutMs = 5000;
// The FPGA data is erased in units of kSector and sent in units of kPage; FX20 firmware is sent in
// units of kRamPiece.
constexpr uint32_t kSector = 0x10000;
constexpr uint32_t kPage = 2048;
constexpr uint32_t kRamPiece = 512;
constexpr uint32_t kRamBase = 0x10008000;

void Report(const std::function<void(int)>& progress, int percentage) {
  if (progress) progress(percentage);
}

}  // namespace

bool LinuxUsbDevice::open(uint16_t vendorId, uint16_t productId) {
  // Closing first means a second open never leaks the interface claimed by the first.
  close();
  ox::platform::UsbHost& usb = ox::platform::Current().Usb();
  std::vector<ox::platform::UsbDeviceInfo> devices;
  // A failed listing is treated as an empty bus, which ends in "Device not found".
  if (usb.ListDevices(devices) != 0) devices.clear();
  for (const auto& info : devices) {
    if (info.vendorId != vendorId || info.productId != productId) continue;
    int error = 0;
    auto opened = usb.Open(info, error);
    // Only the first matching device is tried. If it fails to open, the loop stops and the result
    // is reported as not found.
    if (!opened) break;
    if (opened->KernelDriverActive(0) == 1) opened->DetachKernelDriver(0);
    if (opened->ClaimInterface(0) != 0) {
      lastError = "Failed to claim interface";
      OX_ERROR("[OxFX20] {}", lastError);
      return false;
    }
    handle = std::move(opened);
    OX_INFO("[OxFX20] Device opened successfully");
    return true;
  }
  lastError = "Device not found";
  OX_WARN("[OxFX20] Device not found");
  return false;
}

void LinuxUsbDevice::close() {
  // The interface is released before the handle is dropped.
  if (handle) handle->ReleaseInterface(0);
  handle.reset();
}

int LinuxUsbDevice::fail(const std::string& message) {
  lastError = message;
  OX_ERROR("[OxFX20] {}", message);
  return -1;
}

int LinuxUsbDevice::transferFpgaBitstream(const uint8_t* data, uint32_t size,
                                          std::function<void(int)> progress) {
  if (!handle) return fail("Device not open");
  OX_INFO("[OxFX20] Starting FPGA bitstream transfer: {} bytes", size);
  // Rounds up, computed in 64 bits: 0x18000 bytes need 2 sectors, and 0 bytes need none.
  const uint32_t sectors = static_cast<uint32_t>((uint64_t{size} + kSector - 1) / kSector);
  for (uint32_t sector = 0; sector < sectors; ++sector) {
    const auto index = static_cast<uint16_t>(sector);
    if (handle->ControlTransfer(kOut, 0xB4, 0, index, nullptr, 0, kTimeoutMs) != 0)
      return fail("Flash erase (B4) failed at sector " + std::to_string(sector));
    uint8_t status = 0;
    // Each erase must be followed by a one-byte B5 read before the next sector is erased.
    if (handle->ControlTransfer(kIn, 0xB5, 1, index, &status, 1, kTimeoutMs) != 1)
      return fail("Flash erase status (B5) failed at sector " + std::to_string(sector));
  }
  // Rounds up the same way: 5000 bytes give 3 pages, and the last page holds 904 bytes.
  const uint32_t pages = static_cast<uint32_t>((uint64_t{size} + kPage - 1) / kPage);
  std::vector<uint8_t> page(kPage);
  for (uint32_t number = 0; number < pages; ++number) {
    const uint32_t offset = number * kPage;
    const uint32_t length = std::min(kPage, size - offset);
    // The tail of a partial page is zero-filled, so every B2 request carries a full 2048 bytes.
    std::fill(std::copy(data + offset, data + offset + length, page.begin()), page.end(), 0);
    const auto index = static_cast<uint16_t>(number);
    if (handle->ControlTransfer(kOut, 0xB2, 0, index, page.data(), kPage, kTimeoutMs) != int(kPage))
      return fail("FPGA transfer (B2) failed at offset " + std::to_string(offset));
    // The B3 read reuses the page buffer, which is safe because the next page overwrites it.
    if (handle->ControlTransfer(kIn, 0xB3, 0, index, page.data(), kPage, kTimeoutMs) != int(kPage))
      return fail("FPGA status (B3) failed after offset " + std::to_string(offset));
    // Reports every tenth page, starting with page 0, as bytes sent over size. With 5000 bytes,
    // page 0 reports 2048 * 100 / 5000 = 40.
    if (number % 10 == 0)
      Report(progress, static_cast<int>(uint64_t{offset + length} * 100 / size));
  }
  Report(progress, 100);
  OX_INFO("[OxFX20] FPGA bitstream transfer complete");
  return 0;
}

int LinuxUsbDevice::transferFx20Firmware(const uint8_t* data, uint32_t size,
                                         std::function<void(int)> progress) {
  if (!handle) return fail("Device not open");
  OX_INFO("[OxFX20] Starting FX20 firmware transfer: {} bytes", size);
  std::vector<uint8_t> piece(kRamPiece);
  for (uint32_t offset = 0, number = 0; offset < size; offset += kRamPiece, ++number) {
    const uint32_t length = std::min(kRamPiece, size - offset);
    std::copy(data + offset, data + offset + length, piece.begin());
    // The address is split into the request's value (low 16 bits) and index (high 16 bits). Offset
    // 512 gives 0x10008200, which becomes value 0x8200 and index 0x1000.
    const uint32_t address = kRamBase + offset;
    if (handle->ControlTransfer(kOut, 0xA0, static_cast<uint16_t>(address),
                                static_cast<uint16_t>(address >> 16), piece.data(),
                                static_cast<uint16_t>(length), kTimeoutMs) != int(length)) {
      return fail("FX20 transfer failed");
    }
    if (number % 10 == 0)
      Report(progress, static_cast<int>(uint64_t{offset + length} * 100 / size));
  }
  Report(progress, 100);
  // After the last piece, a bare 0xE0 request is sent with a 1-second timeout; the method returns
  // 0 whatever it yields.
  handle->ControlTransfer(kOut, 0xE0, 0, 0, nullptr, 0, 1000);
  OX_INFO("[OxFX20] FX20 firmware transfer complete");
  return 0;
}

}  // namespace OxFX20Internal

namespace {

constexpr uint16_t kVendor = 0x04B4;
constexpr uint16_t kProduct = 0x00E1;
constexpr int kOpenAttempts = 10;

}  // namespace

struct OxFX20FirmwareUpgrade::Impl {
  // The device is created as a LinuxUsbDevice but is held through the UsbDevice interface that
  // programDevice uses.
  std::unique_ptr<OxFX20Internal::UsbDevice> device =
      std::make_unique<OxFX20Internal::LinuxUsbDevice>();
  OxFX20ImageBuilder builder;
  std::string targetSerial;
  uint32_t timeoutMs = 5000;
  std::string lastError;

  // Records and logs the message and returns -1, so callers can return the call directly.
  int Fail(const std::string& message) {
    lastError = message;
    OX_ERROR("[OxFX20] {}", message);
    return -1;
  }
  int LoadFailure(const char* what, OxFX20BuildResult result) {
    return Fail(what + OxFX20ImageBuilder::buildResultToString(result));
  }
};

OxFX20FirmwareUpgrade::OxFX20FirmwareUpgrade() : impl(std::make_unique<Impl>()) {}
OxFX20FirmwareUpgrade::~OxFX20FirmwareUpgrade() = default;

void OxFX20FirmwareUpgrade::setTargetSerial(const std::string& serial) {
  impl->targetSerial = serial;
}
void OxFX20FirmwareUpgrade::setTimeout(uint32_t milliseconds) {
  impl->timeoutMs = milliseconds;
}
std::string OxFX20FirmwareUpgrade::getLastError() const {
  return impl->lastError;
}

int OxFX20FirmwareUpgrade::LoadFromSeparateFiles(const std::string& fpgaPath,
                                                 const std::string& fx20Path) {
  // An empty path is skipped, so either file may be left out. A load failure sets lastError
  // without logging it.
  const auto load = [this](const std::string& path, auto loader, const char* failure) {
    if (path.empty()) return true;
    const OxFX20BuildResult result = (impl->builder.*loader)(path);
    if (result == OxFX20BuildResult::Success) return true;
    impl->lastError = failure + OxFX20ImageBuilder::buildResultToString(result);
    return false;
  };
  // The FPGA file loads first, and if it fails the FX20 file is not attempted.
  if (!load(fpgaPath, &OxFX20ImageBuilder::loadFpgaBitstream, "Failed to load FPGA bitstream: ") ||
      !load(fx20Path, &OxFX20ImageBuilder::loadFx20Firmware, "Failed to load FX20 firmware: ")) {
    return -1;
  }
  return 0;
}

int OxFX20FirmwareUpgrade::StartFX20FWUpgrade(const std::string& path,
                                              OxFirmwareProgress progress) {
  OX_INFO("[OxFX20] Starting firmware upgrade from combined image: {}", path);
  const OxFX20BuildResult result = impl->builder.loadCombinedImage(path);
  if (result != OxFX20BuildResult::Success)
    return impl->LoadFailure("Failed to load combined image: ", result);
  // Only the combined image is checked with validateAll before programming.
  if (!impl->builder.validateAll()) return impl->Fail("Firmware validation failed");
  return programDevice(std::move(progress));
}

int OxFX20FirmwareUpgrade::StartFPGAUpgrade(const std::string& path, OxFirmwareProgress progress) {
  OX_INFO("[OxFX20] Starting FPGA upgrade: {}", path);
  const OxFX20BuildResult result = impl->builder.loadFpgaBitstream(path);
  if (result != OxFX20BuildResult::Success)
    return impl->LoadFailure("Failed to load FPGA bitstream: ", result);
  return programDevice(std::move(progress));
}

int OxFX20FirmwareUpgrade::StartFX20OnlyUpgrade(const std::string& path,
                                                OxFirmwareProgress progress) {
  OX_INFO("[OxFX20] Starting FX20-only upgrade: {}", path);
  const OxFX20BuildResult result = impl->builder.loadFx20Firmware(path);
  if (result != OxFX20BuildResult::Success)
    return impl->LoadFailure("Failed to load FX20 firmware: ", result);
  return programDevice(std::move(progress));
}

int OxFX20FirmwareUpgrade::programDevice(OxFirmwareProgress progress) {
  OxFX20Internal::UsbDevice& device = *impl->device;
  int attempt = 1;
  // Up to 10 open attempts with a 1-second sleep between them; the tenth failure returns with the
  // device's last error.
  for (; !device.open(kVendor, kProduct); ++attempt) {
    if (attempt == kOpenAttempts) {
      return impl->Fail("Failed to open device after " + std::to_string(kOpenAttempts) +
                        " attempts: " + device.getLastError());
    }
    OX_INFO("[OxFX20] Device not found, retrying... ({}/{})", attempt, kOpenAttempts);
    ox::platform::Current().SleepFor(std::chrono::seconds(1));
  }
  OX_INFO("[OxFX20] Device opened successfully on attempt {}", attempt);

  const OxFX20ImageBuilder& builder = impl->builder;
  const bool both = builder.hasFpgaData() && builder.hasFx20Data();
  // Maps a transfer's percentage p to p / divisor + offset. When both parts are present, the FPGA
  // covers 0 to 50 and the FX20 firmware 50 to 100; a p of 100 from the second transfer gives 100
  // / 2 + 50 = 100.
  const auto report = [&](int offset, int divisor) {
    return [&progress, offset, divisor](int p) {
      if (progress) progress(p / divisor + offset);
    };
  };
  if (builder.hasFpgaData()) {
    OX_INFO("[OxFX20] Programming FPGA bitstream...");
    const int result = device.transferFpgaBitstream(builder.getFpgaData().data(),
                                                    builder.getFpgaSize(), report(0, 2));
    if (result != 0) {
      impl->Fail("FPGA programming failed: " + device.getLastError());
      // The device is closed on failure, and the transfer's own result is returned.
      device.close();
      return result;
    }
  }
  if (builder.hasFx20Data()) {
    OX_INFO("[OxFX20] Programming FX20 firmware...");
    const int result = device.transferFx20Firmware(
        builder.getFx20Data().data(), builder.getFx20Size(), both ? report(50, 2) : report(0, 1));
    if (result != 0) {
      impl->Fail("FX20 programming failed: " + device.getLastError());
      device.close();
      return result;
    }
  }
  device.close();
  // The final 100 is reported only after the device is closed.
  if (progress) progress(100);
  OX_INFO("[OxFX20] Firmware upgrade completed successfully");
  return 0;
}
