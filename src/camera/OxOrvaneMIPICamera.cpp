/*
 * Serves the MIPI camera's frame descriptors through its streamer and its register access through
 * its control object, and reads the boot-data header. A register read sends the register address,
 * then reads, within one two-message transfer; a write packs address and data into one fixed
 * buffer. Header reads go to the camera's i2cAddress at kBootdataRegister, and a product name is
 * read only from a version-3 header.
 */
#include "camera/OxOrvaneMIPICamera.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "common/ByteOrder.h"
#include "log/OxLogger.h"

namespace {

// Register addresses are 1, 2 or 4 bytes wide; any other width is refused.
bool IsRegisterLength(uint8_t regLength) {
  return regLength == 1 || regLength == 2 || regLength == 4;
}

// The header's product name: a zero-padded field that need not end in a
// zero byte.
std::string FieldText(const uint8_t* field, size_t size) {
  // Stops at the first zero or at the field's end, so a full field is never read past.
  size_t length = 0;
  while (length < size && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

constexpr uint8_t kHeaderVersion3 = 3;

}  // namespace

OxOrvaneMIPICamera::OxOrvaneMIPICamera(const cameraInfo& info) : OxOrvaneCamera(info) {}

// Without a streamer there is no frame: OX_FRAME_ERROR here, -1 on release.
int OxOrvaneMIPICamera::GetImageFd(int* fd, uint16_t timeoutMs) {
  return streamer ? streamer->GetImageFd(fd, timeoutMs) : OX_FRAME_ERROR;
}

int OxOrvaneMIPICamera::ReleaseImageFd(int fd) {
  return streamer ? streamer->ReleaseImageFd(fd) : -1;
}

// Throws for a bad width, which is why both generic accessors check the width first and return -1
// instead.
void OxOrvaneMIPICamera::SetRegisterAddress(uint8_t* buffer, uint8_t regLength, uint32_t reg) {
  if (!IsRegisterLength(regLength)) throw std::invalid_argument("Invalid register length");
  ox::StoreBig(buffer, reg, regLength);
}

// One read message with no register address sent before it.
int OxOrvaneMIPICamera::RawI2CRead(uint8_t address, uint16_t length, uint8_t* buffer) {
  if (!control || !buffer) return -1;
  i2c_msg message{address, I2C_M_RD, length, buffer};
  i2c_rdwr_ioctl_data transfer{&message, 1};
  return control->I2CRead(&transfer);
}

int OxOrvaneMIPICamera::GenericI2CRead(uint8_t address, uint8_t regLength, uint32_t reg,
                                       uint16_t length, uint8_t* buffer) {
  if (!IsRegisterLength(regLength)) {
    std::puts("ZEPS: Generic I2C Read Fail - Invalid regLen");
    return -1;
  }
  if (!control || !buffer) return -1;
  // Four bytes hold the widest register address; only the first regLength are sent.
  std::array<uint8_t, 4> pointer{};
  SetRegisterAddress(pointer.data(), regLength, reg);
  std::array<i2c_msg, 2> messages{
      {{address, 0, regLength, pointer.data()}, {address, I2C_M_RD, length, buffer}}};
  i2c_rdwr_ioctl_data transfer{messages.data(), messages.size()};
  return control->I2CRead(&transfer);
}

int OxOrvaneMIPICamera::GenericI2CWrite(uint8_t address, uint8_t regLength, uint32_t reg,
                                        uint16_t length, const uint8_t* buffer) {
  if (!IsRegisterLength(regLength)) {
    std::puts("ZEPS: Generic I2C Write Fail - Invalid regLen");
    return -1;
  }
  // The register address and the data travel in one buffer; a write that
  // does not fit is refused rather than cut short.
  if (regLength + length > kWriteBufferSize) {
    OX_ERROR("I2C write of {} bytes behind a {}-byte register address exceeds the {}-byte buffer",
             length, regLength, kWriteBufferSize);
    return -1;
  }
  // A zero-length write may pass a null buffer; only the register address is then sent.
  if (!control || (length > 0 && !buffer)) return -1;
  std::array<uint8_t, kWriteBufferSize> bytes{};
  SetRegisterAddress(bytes.data(), regLength, reg);
  std::copy(buffer, buffer + length, bytes.begin() + regLength);
  // For a 2-byte register and 4 data bytes, one 6-byte message goes out.
  i2c_msg message{address, 0, static_cast<uint16_t>(regLength + length), bytes.data()};
  i2c_rdwr_ioctl_data transfer{&message, 1};
  return control->I2CWrite(&transfer);
}

int OxOrvaneMIPICamera::GetHeaderVersion(uint8_t& version) {
  uint8_t read = 0;
  // The version is the first byte of the boot-data header.
  if (GenericI2CRead(info.i2cAddress, 2, kBootdataRegister, 1, &read) != 0) return -1;
  version = read;
  return 0;
}

int OxOrvaneMIPICamera::GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) {
  // A header the caller already owns is filled in place; only a null one is allocated.
  if (!header) header = std::make_unique<OxHeaderV2>();
  return GenericI2CRead(info.i2cAddress, 2, kBootdataRegister, sizeof(OxHeaderV2),
                        reinterpret_cast<uint8_t*>(header.get()));
}

int OxOrvaneMIPICamera::GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) {
  if (!header) header = std::make_unique<OxHeaderV3>();
  return GenericI2CRead(info.i2cAddress, 2, kBootdataRegister, sizeof(OxHeaderV3),
                        reinterpret_cast<uint8_t*>(header.get()));
}

int OxOrvaneMIPICamera::GetHeaderProductName(std::string& name) {
  uint8_t version = 0;
  if (GetHeaderVersion(version) != 0) return -1;
  // A version above 3 answers 0 with name left unchanged; one below 3 answers -1.
  if (version > kHeaderVersion3) return 0;
  if (version < kHeaderVersion3) return -1;
  std::unique_ptr<OxHeaderV3> header;
  if (GetBootdataHeaderV3(header) != 0) return -1;
  name = FieldText(header->ProductName, sizeof(header->ProductName));
  return 0;
}
