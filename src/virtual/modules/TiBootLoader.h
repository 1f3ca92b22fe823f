// The ROM bootstrap loader of the module's TI microcontroller, as it runs
// while the module is in loader mode. It owns the bus address of the
// controller then: the host writes one packet per transfer and reads the
// loader's answer back in as many reads as it likes.
//
// Packet (host to loader and back): 0x80, core length N (16-bit
// little-endian), N core bytes (command and data), the loader CRC of the
// core (32-bit little-endian). Every packet is answered by one
// acknowledgement byte (0x00 accepted; 0x51 bad header byte, 0x52 bad CRC,
// 0x53 core length 0, 0x54 core length beyond the 260-byte buffer or not
// the bytes that arrived); an accepted command may add a response packet.
// Commands:
//   0x12           connection                      acknowledgement only
//   0x21 +32 bytes unlock with the password        status
//   0x23 +4 +4     erase first..last (inclusive)   status
//   0x20 +4 +data  program data at the address     status
//   0x26 +4 +4     CRC of length bytes from addr   0x32 + CRC (little-endian)
//   0x40           start the application           acknowledgement only
// Status response core: 0x3B and a code: 0x00 done, 0x01 write check
// failed (the flash was not erased there), 0x04 locked (unlock first),
// 0x05 wrong password, 0x06 range outside the flash, 0x07 unknown command
// or a command of the wrong length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "virtual/modules/ModuleFlash.h"

namespace ox::virt {

// Faults armed from the board file; packet and command counts start at 1
// when the board is built.
struct LoaderFaults {
  int dropAtProgram = 0;   // at the K-th program packet the module drops off the bus
  int corruptPacket = 0;   // one core byte of the K-th packet is damaged on the wire
  int refusePassword = 0;  // the next N unlocks are refused whatever the password
  int failingVerify = 0;   // N verifications answer a wrong CRC...
  int verifySkip = 0;      // ...after this many right ones
  int corruptAnswer = 0;   // one byte of the K-th packet the NXP loader sends is damaged
};

using LoaderPassword = std::array<uint8_t, 32>;

inline LoaderPassword FilledPassword(uint8_t value) {
  LoaderPassword password;
  password.fill(value);
  return password;
}

class TiBootLoader {
 public:
  static constexpr uint8_t kModeRegister = 0xBB;  // one-byte register address
  static constexpr uint8_t kModeValue = 0x51;     // what it reads while the loader runs

  enum class Event { None, StartApplication, DropOffBus };

  TiBootLoader(ModuleFlash& flash, const LoaderPassword& password, const LoaderFaults& faults);

  // The loader starts: locked, nothing to read.
  void Enter();
  // One packet as it arrived; queues the answer.
  Event Receive(std::vector<uint8_t> packet);
  // The next bytes of the answer; false (nothing taken) when fewer are queued.
  bool Read(std::vector<uint8_t>& out);

  bool Unlocked() const { return unlocked; }
  void SetUnlocked(bool value) { unlocked = value; }

 private:
  Event Execute(const std::vector<uint8_t>& core);
  void Acknowledge(uint8_t code);
  void Respond(const std::vector<uint8_t>& core);
  void Status(uint8_t code);

  ModuleFlash& flash;
  LoaderPassword password;
  LoaderFaults faults;
  bool unlocked = false;
  std::vector<uint8_t> answer;
  size_t answerRead = 0;
  int packets = 0;
  int programs = 0;
  int verifications = 0;
};

}  // namespace ox::virt
