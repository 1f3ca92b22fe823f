// Base of the maker's MIPI cameras (ZEPS/ZEPM). Registers are reached over
// the board's I2C bus at the camera record's address: a register read is
// one combined transfer (the register address written, then the data
// read), a register write one message of address and data.
#pragma once

#include <cstdint>
#include <string>

#include "camera/OxOrvaneCamera.h"

class OxOrvaneMIPICamera : public OxOrvaneCamera {
 public:
  explicit OxOrvaneMIPICamera(const cameraInfo& info);

  // Frames as DMA-buf descriptors come from the streamer; -3 and -1 while
  // there is none that hands them out.
  int GetImageFd(int* fd, uint16_t timeoutMs) override;
  int ReleaseImageFd(int fd) override;

  // A read of `length` bytes from `address` without a register address.
  int RawI2CRead(uint8_t address, uint16_t length, uint8_t* buffer) override;
  // `regLength` is 1, 2 or 4; any other length is refused with a line on
  // standard output and nothing is sent. A write of more than the 512-byte
  // transfer buffer (address and data) is refused too.
  int GenericI2CRead(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                     uint8_t* buffer) override;
  int GenericI2CWrite(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                      const uint8_t* buffer) override;
  // The boot-data header at 0x4000 of the module's controller.
  int GetHeaderVersion(uint8_t& version) override;
  int GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) override;
  int GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) override;
  uint8_t GetSensorFormatDeviceAddr() override { return info.i2cAddress; }
  uint16_t GetWidthRegisterAddr() const override { return 0x3100; }
  uint16_t GetHeightRegisterAddr() const override { return 0x3102; }
  uint16_t GetFormatRegisterAddr() const override { return 0x3104; }

  // Writes `reg` big-endian at the start of `buffer` on `regLength` bytes;
  // throws std::invalid_argument ("Invalid register length") for a length
  // other than 1, 2 or 4.
  static void SetRegisterAddress(uint8_t* buffer, uint8_t regLength, uint32_t reg);
  // The product name of a version-3 header; 0 with `name` untouched for a
  // newer header, -1 for an older one or when the header cannot be read.
  int GetHeaderProductName(std::string& name);

  static constexpr uint16_t kWriteBufferSize = 512;

 private:
  static constexpr uint16_t kBootdataRegister = 0x4000;
};
