// Programs a module whose microcontroller is a TI part through its ROM
// bootstrap loader: switch the module into the loader, unlock it, erase
// the range the sections occupy, program them 128 bytes per packet, have
// the loader check each one by CRC over flash, start the application.
//
// Packets travel over the owning camera's register transport: a write
// whose two-byte register address is the packet's first two bytes, and
// reads that repeat them as the register (on a MIPI camera, plain reads
// without a register phase), so the same code runs through a USB bridge's
// tunnel and on a board's I2C bus. Every wait goes through the platform.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "firmware/Progress.h"
#include "firmware/module/ModuleImage.h"
#include "firmware/module/ti/TiBslPackets.h"

class OxOrvaneCamera;

// loaderState values shared with the front end.
inline constexpr int32_t kLoaderEnteredByMode = 1;  // found in its loader, or not yet asked
inline constexpr int32_t kLoaderStartApplication =
    2;  // switched in: start the application at the end

class OxZEPSTIFirmwareUpgrade {
 public:
  // Result codes of the upgrade.
  static constexpr int kFailed = -1;
  static constexpr int kIncompatible = -4;
  static constexpr int kUnreachable = -5;
  static constexpr int kEraseFailed = -7;
  static constexpr int kProgramFailed = -8;
  static constexpr int kVerifyFailed = -9;
  static constexpr int kStartFailed = -12;

  // Flash of the TI parts.
  static constexpr uint32_t kFlashSize = 0x20000;

  OxZEPSTIFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave,
                          const ox::firmware::ModuleImage& image, int32_t& loaderState);

  // Switches the module into its loader and checks that the loader answers.
  int CheckDriver();
  // Unlocks the loader and erases the flash range of `type`.
  int CleanSensorFirmwareRevA(OX_FLASH_FW_TYPE type);
  // Programs `length` image bytes from `fileOffset` to flash at `address`,
  // counting them in `progress`.
  int ProgramSectionRevA(uint32_t address, uint32_t length, size_t fileOffset,
                         ox::firmware::Progress& progress);
  // Whether the loader's CRC of the flash range equals that of the image
  // bytes; logs a mismatch only with `report`.
  bool VerifySectionRevA(uint32_t address, uint32_t length, size_t fileOffset, bool report);
  // The whole upgrade; `progress` (may be empty) receives 0 to 100.
  int UpdateSensorFirmwareRevA(std::function<void(int)> progress);
  // Erases, programs and verifies the calibration or product-information
  // section alone.
  int FlashSectionRevA(OX_FLASH_FW_TYPE type);

 private:
  struct FlashRange {
    uint32_t start;
    uint32_t end;  // included
  };

  // The flash range the erase of `type` covers; false when the image's
  // addresses give none inside the flash.
  bool EraseRange(OX_FLASH_FW_TYPE type, FlashRange& range) const;
  // Whether every section the upgrade programs lies in the firmware erase
  // range (so nothing is written over flash that was not erased).
  bool FirmwareFitsEraseRange() const;
  int Send(const ox::firmware::ti::Packet& packet);
  // The acknowledgement byte of the last packet sent.
  int ReadAcknowledgement(uint8_t& ack);
  // The response frame of the last packet sent.
  int ReadBSLResponseWithLength(std::vector<uint8_t>& response);
  int BSLRead(uint16_t size, uint8_t* buffer);
  // Sends `packet`, expects acknowledgement 0 and a success status.
  int Exchange(const ox::firmware::ti::Packet& packet);
  // Reads register 0xBB: whether the loader answers there.
  bool LoaderAnswers();
  void ResetModeSwitch();
  // Leaves the loader after a failed connection.
  void LeaveLoader();
  bool VerifyInPieces(uint32_t address, uint32_t length, size_t fileOffset);
  int StartApplicationIfSwitched();

  OxOrvaneCamera& camera;
  uint8_t slave;
  const ox::firmware::ModuleImage& image;
  int32_t& loaderState;
  uint16_t lastRegister = 0;  // the first two bytes of the last packet sent
};
