// Base of the maker's USB cameras (QBI, QBS/QBM). Every register access
// travels through the UVC extension unit of the camera's bridge: an I2C
// transaction to a device behind the bridge is packed into one tunnel
// buffer, sent with SET_CUR and, for reads, fetched back with GET_CUR.
#pragma once

#include <cstdint>
#include <string>

#include "camera/OxOrvaneCamera.h"

class OxOrvaneUVCCamera : public OxOrvaneCamera {
 public:
  explicit OxOrvaneUVCCamera(const cameraInfo& info);

  // Opens the camera, learns the bridge version (and with it the tunnel
  // size) and reads the flip the camera starts with.
  int Open() override;
  // "24.03.05.01" from the bridge's four version bytes.
  int GetUSBFirmwareVersion(std::string& version) override;
  // Register-address lengths of 0 to 2 bytes.
  int GenericI2CRead(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                     uint8_t* buffer) override;
  int GenericI2CWrite(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                      const uint8_t* buffer) override;
  int GetHeaderVersion(uint8_t& version) override;
  int GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) override;
  int GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) override;
  uint8_t GetSensorFormatDeviceAddr() override { return ispAddress; }
  uint16_t GetWidthRegisterAddr() const override { return 0x3100; }
  uint16_t GetHeightRegisterAddr() const override { return 0x3102; }
  uint16_t GetFormatRegisterAddr() const override { return 0x3104; }

  // Whether a transfer of `dataLength` bytes behind a `regLength`-byte
  // register address fits the tunnel buffer (256 bytes when `small`).
  static bool ValidateI2CParams(uint8_t regLength, uint16_t dataLength, bool small);
  // Writes `reg` big-endian at offset 2 on `regLength` (1, 2 or 4) bytes.
  static void SetRegisterAddress(uint8_t* buffer, uint8_t regLength, uint32_t reg);

  // Drops the camera off the bus and back.
  int ResetUVC();
  // Sends the bridge into its bootloader.
  int EnterBootloaderMode();
  // Drives the ISP's reset line.
  int ResetISP(bool on);
  // Hands the on-sensor profile flag to the module (one byte, SET_CUR).
  int SendProfileFlag(uint8_t flag);
  // Whether the bridge firmware runs the ISP's automatic-gain exposure
  // mode (24.07.03.01 and later); a version that cannot be read counts as
  // older, whatever text the read left behind.
  bool BridgeRunsAutoGain();

 protected:
  // The extension unit of the bridge.
  static constexpr uint8_t kExtensionUnit = 3;
  static constexpr uint8_t kFirmwareVersionSelector = 1;
  static constexpr uint8_t kBootloaderSelector = 2;
  static constexpr uint8_t kResetSelector = 3;
  static constexpr uint8_t kTunnelSelector = 6;
  static constexpr uint8_t kProfileFlagSelector = 7;
  static constexpr uint8_t kISPResetSelector = 9;

  // One extension-unit request of `size` bytes; -1 when the camera is not
  // open or the request fails.
  int SetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t size);
  int GetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t size);
  // A one-byte command: the one-byte SET_CUR requests of the bridge.
  int SendCommand(uint8_t selector, uint8_t value);

  // Tunnel exchanges with any register-address length the buffer holds
  // (the AP1302 behind a QBS controller takes four bytes); the caller has
  // checked the lengths.
  int TunnelWrite(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length,
                  const uint8_t* data);
  int TunnelRead(uint8_t address, uint8_t regLength, uint32_t reg, uint16_t length, uint8_t* out);

  bool smallTransfer = false;  // 256-byte tunnel buffer (else 512); decided by the bridge version
  // Whether the bridge version was read; until then every transfer asks for
  // it first, so that one failed request does not fix the wrong tunnel size
  // for the camera's whole life.
  bool bridgeVersionKnown = false;
  uint16_t bootdataRegister = 0;  // register of the boot-data header at bootdataAddress

 private:
  // Reads the bridge version when it is not known yet.
  void LearnTunnelSize();
  uint16_t TunnelSize() const { return smallTransfer ? 256 : 512; }
};
