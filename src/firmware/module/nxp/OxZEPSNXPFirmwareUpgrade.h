// Programs a module whose microcontroller is an NXP part through its ROM
// bootloader: switch the module into loader mode, find the loader by ping
// (at the module's address or the loader's own 0x10), ask it for its
// largest packet, erase, write the image's sections in data packets of that
// size, read them back to compare, and start the application.
//
// Packets travel over the owning camera's register transport: a write whose
// one-byte register address is the packet's start byte, and plain reads (on
// a USB camera, tunnel reads without a register address), so the same code
// runs through a USB bridge and on a board's I2C bus. Every wait goes
// through the platform.
//
// Flash of the part: 256 KiB; the vector table in the first 1 KiB, the
// configuration sector at 0x400 (written at the factory, never erased or
// programmed here: an image carries the same bytes there, so that reading
// the whole control section back compares equal), the application from
// 0x800.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <cstdint>
#include <functional>
#include <string>

#include "firmware/Progress.h"
#include "firmware/module/ModuleImage.h"
#include "firmware/module/nxp/NxpBslPackets.h"

class OxOrvaneCamera;

class OxZEPSNXPFirmwareUpgrade {
 public:
  // Result codes of the upgrade.
  static constexpr int kFailed = -1;
  static constexpr int kIncompatible = -4;
  static constexpr int kUnreachable = -6;
  static constexpr int kEraseFailed = -7;
  static constexpr int kProgramFailed = -8;
  static constexpr int kVerifyFailed = -9;
  static constexpr int kExecuteFailed = -11;

  static constexpr uint32_t kFlashSize = 0x40000;
  // The loader's own bus address, where it answers when it does not take
  // over the module's.
  static constexpr uint8_t kLoaderAddress = 0x10;

  OxZEPSNXPFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave,
                           const ox::firmware::ModuleImage& image);

  // The bus address the loader answered at (the module's until a ping
  // found it elsewhere).
  uint8_t Slave() const { return slave; }
  uint32_t MaxPacketSize() const { return maxPacketSize; }

  int BSLRead(uint16_t size, uint8_t* buffer);
  // Checks a response packet: its type, CRC and status; 0 or -1 (logged).
  int CheckCommand(ox::ByteSpan response);
  // Sends a command of four header bytes and the parameters p1, p2 and 0
  // (the memory), waiting 2 s for its response with `longWait`.
  int RunCommandPack(const uint8_t (&header)[4], uint32_t p1, uint32_t p2, bool longWait);
  int PingDevice();
  int GetSystemDeviceId();
  int GetBSLVersion();
  int GetMaxPacketSize();
  int ExecuteDevice();
  int ResetDevice();
  // Enters loader mode, finds the loader and queries it.
  int InitBSLModeRevB();
  // Writes `length` image bytes from `fileOffset` to flash at `address`,
  // counting them in `progress`.
  int ProgramSectionRevB(uint32_t address, uint32_t length, size_t fileOffset,
                         ox::firmware::Progress& progress);
  // Reads `length` flash bytes from `address` back and, given `expected`,
  // compares them.
  int VerifyData(uint32_t address, uint32_t length, const uint8_t* expected,
                 ox::firmware::Progress& progress);
  // Erases the flash range of `type` in a loader already entered.
  int CleanSensorFirmwareRevB(OX_FLASH_FW_TYPE type);
  // The whole upgrade; `progress` (may be empty) receives 0 to 100.
  int UpdateSensorFirmwareRevB(std::function<void(int)> progress);
  // Erases, programs and verifies the calibration or product-information
  // section alone.
  int FlashSectionRevB(OX_FLASH_FW_TYPE type);

 private:
  struct FlashRange {
    uint32_t start;
    uint32_t length;
  };

  // The range the erase of `type` covers; false (logged) when the image's
  // addresses give none inside the flash.
  bool EraseRange(OX_FLASH_FW_TYPE type, FlashRange& range) const;
  // Whether the image's sections suit the upgrade's plan: the control
  // section at 0 holding at least the first two sectors, everything inside
  // the firmware erase range.
  bool FirmwareFitsPlan() const;
  // Whether the loader's packet size can carry data.
  bool PacketSizeUsable() const;
  // Sends a packet to the slave, up to three attempts.
  int Send(const ox::firmware::nxp::Packet& packet);
  // Reads the two bytes of an acknowledgement; false when they are not.
  bool ReadAcknowledgement(uint8_t& type);
  // Reads and checks the response of the last command, then acknowledges it.
  int FinishCommand();
  // Sends `packet` and reads its acknowledgement and response; the
  // response packet is left in `response`.
  int Exchange(const ox::firmware::nxp::Packet& packet, std::vector<uint8_t>& response,
               bool longWait = false);
  int GetProperty(uint32_t property, uint32_t& value);
  bool PingAt(uint8_t address);
  // Switches the loader line off and on and pings once more.
  int RestartLoader();
  int ProgramStep(uint32_t address, uint32_t length, size_t fileOffset,
                  ox::firmware::Progress& progress);
  int VerifyStep(uint32_t address, uint32_t length, size_t fileOffset,
                 ox::firmware::Progress& progress);
  const std::string& Name() const;

  OxOrvaneCamera& camera;
  uint8_t slave;
  const ox::firmware::ModuleImage& image;
  uint32_t maxPacketSize = 0;
};
