/*
 * Carries every register access of a USB camera through the bridge's extension unit.
 * GenericI2CRead and GenericI2CWrite check the lengths against the tunnel size. TunnelRead and
 * TunnelWrite pack the transfer into one buffer and send it with SET_CUR, and reads fetch the
 * answer back with GET_CUR into that same buffer. The tunnel size depends on the bridge version:
 * Open reads it first, and LearnTunnelSize reads it again before each transfer until one read
 * succeeds. Boot-data headers are ordinary register reads over this path, while reset, bootloader
 * and ISP-reset requests are one-byte commands on their own selectors.
 */
#include "camera/OxOrvaneUVCCamera.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/ByteOrder.h"
#include "common/CompareVersions.h"
#include "log/OxLogger.h"

namespace {

// Low bit of the first tunnel byte, set beside the shifted 7-bit device address to mark a read; a
// write leaves it clear.
constexpr uint8_t kReadBit = 0x01;
constexpr uint8_t kOn = 0x01;
constexpr uint8_t kOff = 0x00;

// The tunnel buffer: device address and direction, register-address length
// L, the register, the byte count N, then the data (all big-endian).
size_t CountOffset(uint8_t regLength) {
  return 2 + regLength;
}
size_t DataOffset(uint8_t regLength) {
  return 4 + regLength;
}

}  // namespace

OxOrvaneUVCCamera::OxOrvaneUVCCamera(const cameraInfo& info) : OxOrvaneCamera(info) {}

int OxOrvaneUVCCamera::Open() {
  if (OxOrvaneCamera::Open() != 0) return -1;
  std::string version;
  // A failed version read does not fail Open: bridgeVersionKnown stays false, so the next transfer
  // asks for the version again.
  GetUSBFirmwareVersion(version);
  int flip = 0;
  int autoFlag = 0;
  // defaultFlip keeps its earlier value unless the ISP answers.
  if (GetISPImageProcessing(OX_ISP_FLIP, flip, autoFlag) == 0) defaultFlip = flip;
  return 0;
}

int OxOrvaneUVCCamera::SetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t size) {
  if (!control) return -1;
  // The query points at the caller's buffer, so a GET_CUR answer lands in `data` itself.
  uvc_xu_control_query query{kExtensionUnit, selector, UVC_SET_CUR, size, data};
  return control->SetExtensionUnit(&query) < 0 ? -1 : 0;
}

int OxOrvaneUVCCamera::GetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t size) {
  if (!control) return -1;
  uvc_xu_control_query query{kExtensionUnit, selector, UVC_GET_CUR, size, data};
  return control->GetExtensionUnit(&query) < 0 ? -1 : 0;
}

int OxOrvaneUVCCamera::SendCommand(uint8_t selector, uint8_t value) {
  return SetExtensionUnit(selector, &value, 1);
}

int OxOrvaneUVCCamera::SendProfileFlag(uint8_t flag) {
  return SendCommand(kProfileFlagSelector, flag);
}

int OxOrvaneUVCCamera::GetUSBFirmwareVersion(std::string& version) {
  std::array<uint8_t, 4> bytes{};
  // A first byte of 0 counts as a failed read even when the request succeeded, and it leaves
  // `version` and both tunnel flags unchanged.
  if (GetExtensionUnit(kFirmwareVersionSelector, bytes.data(), bytes.size()) != 0 ||
      bytes[0] == 0) {
    // This message, and those of a failed tunnel read, camera reset and
    // bootloader entry, are matched word for word: no call-site prefix.
    OX_ERROR_PLAIN("UVC: Get Firmware Version Fail");
    return -1;
  }
  version = fmt::format("{:02}.{:02}.{:02}.{:02}", bytes[0], bytes[1], bytes[2], bytes[3]);
  // Bridges from 23.12 on take the shorter tunnel buffer.
  smallTransfer = bytes[0] > 23 || bytes[1] > 11;
  bridgeVersionKnown = true;
  return 0;
}

bool OxOrvaneUVCCamera::ValidateI2CParams(uint8_t regLength, uint16_t dataLength, bool small) {
  if (regLength > 2) return false;
  // Data starts at offset 4 + regLength. With a 256-byte buffer, regLength 2 and 250 data bytes
  // (sum 252) fit and end at offset 255, while 251 data bytes are refused; the 512-byte buffer
  // allows a sum of up to 508.
  return regLength + dataLength < (small ? 253 : 509);
}

void OxOrvaneUVCCamera::SetRegisterAddress(uint8_t* buffer, uint8_t regLength, uint32_t reg) {
  // Any other length, 0 included, writes nothing and leaves the zero bytes of a freshly allocated
  // buffer in place.
  if (regLength != 1 && regLength != 2 && regLength != 4) return;
  ox::StoreBig(buffer + 2, reg, regLength);
}

int OxOrvaneUVCCamera::TunnelWrite(uint8_t address, uint8_t regLength, uint32_t reg,
                                   uint16_t length, const uint8_t* data) {
  // The buffer size below must match the bridge version, so the version is settled before the
  // buffer is allocated.
  LearnTunnelSize();
  std::vector<uint8_t> buffer(TunnelSize(), 0);
  buffer[0] = static_cast<uint8_t>(address << 1);
  buffer[1] = regLength;
  SetRegisterAddress(buffer.data(), regLength, reg);
  ox::StoreBig16(&buffer[CountOffset(regLength)], length);
  std::copy(data, data + length, buffer.begin() + DataOffset(regLength));
  // The whole tunnel buffer is sent whatever the data length, with zeros after the data.
  if (SetExtensionUnit(kTunnelSelector, buffer.data(), TunnelSize()) != 0) {
    OX_ERROR("UVC: Generic I2C Write Fail");
    return -1;
  }
  return 0;
}

int OxOrvaneUVCCamera::TunnelRead(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                                  uint8_t* out) {
  LearnTunnelSize();
  std::vector<uint8_t> buffer(TunnelSize(), 0);
  buffer[0] = static_cast<uint8_t>(address << 1 | kReadBit);
  buffer[1] = regLength;
  if (regLength == 0) {
    // Without a register address the low byte of the register travels at
    // offset 2 and the count at offsets 3 and 4.
    buffer[2] = static_cast<uint8_t>(reg & 0xFF);
    ox::StoreBig16(&buffer[3], length);
  } else {
    SetRegisterAddress(buffer.data(), regLength, reg);
    ox::StoreBig16(&buffer[CountOffset(regLength)], length);
  }
  // The bridge runs the transfer on SET_CUR and returns the result on GET_CUR, which overwrites
  // the request in the same buffer. If either call fails, nothing is copied to `out`.
  if (SetExtensionUnit(kTunnelSelector, buffer.data(), TunnelSize()) != 0 ||
      GetExtensionUnit(kTunnelSelector, buffer.data(), TunnelSize()) != 0) {
    OX_ERROR_PLAIN("UVC: Generic I2C Read Fail");
    return -1;
  }
  // The reply carries the data at the offset that the request layout gives for this register
  // length.
  const auto data = buffer.begin() + DataOffset(regLength);
  std::copy(data, data + length, out);
  return 0;
}

void OxOrvaneUVCCamera::LearnTunnelSize() {
  if (bridgeVersionKnown) return;
  std::string version;
  GetUSBFirmwareVersion(version);
}

int OxOrvaneUVCCamera::GenericI2CWrite(uint8_t address, uint8_t regLength, uint32_t reg,
                                       uint16_t length, const uint8_t* buffer) {
  LearnTunnelSize();
  // A null buffer or an oversized transfer returns -1 before any bus traffic, checked against the
  // tunnel size just learnt.
  if (!buffer || !ValidateI2CParams(regLength, length, smallTransfer)) return -1;
  return TunnelWrite(address, regLength, reg, length, buffer);
}

int OxOrvaneUVCCamera::GenericI2CRead(uint8_t address, uint8_t regLength, uint32_t reg,
                                      uint16_t length, uint8_t* buffer) {
  LearnTunnelSize();
  if (!buffer || !ValidateI2CParams(regLength, length, smallTransfer)) return -1;
  return TunnelRead(address, regLength, reg, length, buffer);
}

int OxOrvaneUVCCamera::GetHeaderVersion(uint8_t& version) {
  uint8_t read = 0;
  // Reads one byte at the boot-data register using a two-byte register address; `version` is set
  // only on success.
  if (GenericI2CRead(bootdataAddress, 2, bootdataRegister, 1, &read) != 0) return -1;
  version = read;
  return 0;
}

int OxOrvaneUVCCamera::GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) {
  // An existing header object is reused and overwritten. Only a null one is allocated, and it
  // stays allocated even when the read fails.
  if (!header) header = std::make_unique<OxHeaderV2>();
  // The header's raw bytes are read straight into the struct. If its size does not pass
  // ValidateI2CParams, the call returns -1 with no transfer.
  return GenericI2CRead(bootdataAddress, 2, bootdataRegister, sizeof(OxHeaderV2),
                        reinterpret_cast<uint8_t*>(header.get()));
}

int OxOrvaneUVCCamera::GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) {
  if (!header) header = std::make_unique<OxHeaderV3>();
  return GenericI2CRead(bootdataAddress, 2, bootdataRegister, sizeof(OxHeaderV3),
                        reinterpret_cast<uint8_t*>(header.get()));
}

int OxOrvaneUVCCamera::ResetUVC() {
  if (SendCommand(kResetSelector, kOn) != 0) {
    OX_ERROR_PLAIN("UVC: Reset UVC Fail");
    return -1;
  }
  return 0;
}

int OxOrvaneUVCCamera::EnterBootloaderMode() {
  if (SendCommand(kBootloaderSelector, kOn) != 0) {
    OX_ERROR_PLAIN("UVC: Enter Bootloader Mode Fail");
    return -1;
  }
  return 0;
}

int OxOrvaneUVCCamera::ResetISP(bool on) {
  if (SendCommand(kISPResetSelector, on ? kOn : kOff) != 0) {
    // Unlike the plain messages, this one carries the call-site prefix and names the requested
    // line state.
    OX_ERROR("UVC: Reset ISP Fail: {}", on ? "on" : "off");
    return -1;
  }
  return 0;
}

bool OxOrvaneUVCCamera::BridgeRunsAutoGain() {
  std::string version;
  // A failed version read short-circuits to false before any comparison.
  return GetUSBFirmwareVersion(version) == 0 && CompareVersions(version, "24.07.03.01") != -1;
}
