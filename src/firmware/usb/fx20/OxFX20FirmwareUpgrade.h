// Programming an FX20 camera in its USB boot state: the FPGA bitstream into
// the flash behind the FX20 (64 KiB sector erases, 2048-byte pages), then
// the FX20 firmware into its RAM (512-byte pieces from 0x10008000) and the
// request that starts it.
#pragma once

#include <orvanesdk/OxFirmware.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace OxFX20Internal {

class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  virtual bool open(uint16_t vendorId, uint16_t productId) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // 0 or -1.
  virtual int transferFpgaBitstream(const uint8_t* data, uint32_t size,
                                    std::function<void(int)> progress) = 0;
  virtual int transferFx20Firmware(const uint8_t* data, uint32_t size,
                                   std::function<void(int)> progress) = 0;
  virtual std::string getLastError() const = 0;
};

// The boot device over the platform's USB host (libusb on a board).
class LinuxUsbDevice : public UsbDevice {
 public:
  bool open(uint16_t vendorId, uint16_t productId) override;
  void close() override;
  bool isOpen() const override { return handle != nullptr; }
  int transferFpgaBitstream(const uint8_t* data, uint32_t size,
                            std::function<void(int)> progress) override;
  int transferFx20Firmware(const uint8_t* data, uint32_t size,
                           std::function<void(int)> progress) override;
  std::string getLastError() const override { return lastError; }

 private:
  int fail(const std::string& message);
  std::unique_ptr<ox::platform::UsbDeviceHandle> handle;
  std::string lastError;
};

}  // namespace OxFX20Internal

class OxFX20FirmwareUpgrade {
 public:
  OxFX20FirmwareUpgrade();
  virtual ~OxFX20FirmwareUpgrade();

  void setTargetSerial(const std::string& serial);
  void setTimeout(uint32_t milliseconds);
  std::string getLastError() const;

  int LoadFromSeparateFiles(const std::string& fpgaPath, const std::string& fx20Path);
  int StartFX20FWUpgrade(const std::string& path, OxFirmwareProgress progress);
  int StartFPGAUpgrade(const std::string& path, OxFirmwareProgress progress);
  int StartFX20OnlyUpgrade(const std::string& path, OxFirmwareProgress progress);
  // Programs what is loaded.
  int programDevice(OxFirmwareProgress progress);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};
