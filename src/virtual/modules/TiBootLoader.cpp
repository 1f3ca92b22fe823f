/*
 * Simulates the loader's packet exchange. Receive checks each packet's header, length and CRC,
 * replaces the answer queue with one acknowledgement byte and passes an accepted core to Execute,
 * which may append a framed response. Read then drains that queue in chunks of any size. The lock
 * state, the flash and the fault counters persist across packets, and Enter resets only the lock
 * and the queue. Returned events tell the caller to start the application or to take the module
 * off the bus.
 */
#include "virtual/modules/TiBootLoader.h"

#include <algorithm>

#include "virtual/modules/LoaderCrc.h"

namespace ox::virt {
namespace {

constexpr uint8_t kHeader = 0x80;
constexpr size_t kBufferSize = 260;
// There are three bytes before the core (header and 16-bit length) and four CRC bytes after it, so
// a one-byte connect packet is 8 bytes long.
constexpr size_t kFraming = 7;  // header, length, CRC

constexpr uint8_t kAccepted = 0x00;
constexpr uint8_t kBadHeader = 0x51;
constexpr uint8_t kBadCrc = 0x52;
constexpr uint8_t kEmptyPacket = 0x53;
constexpr uint8_t kBadLength = 0x54;

constexpr uint8_t kConnect = 0x12;
constexpr uint8_t kUnlock = 0x21;
constexpr uint8_t kEraseRange = 0x23;
constexpr uint8_t kProgram = 0x20;
constexpr uint8_t kVerify = 0x26;
constexpr uint8_t kStartApplication = 0x40;

constexpr uint8_t kStatusMessage = 0x3B;
constexpr uint8_t kCrcMessage = 0x32;
constexpr uint8_t kDone = 0x00;
constexpr uint8_t kWriteCheckFailed = 0x01;
constexpr uint8_t kLocked = 0x04;
constexpr uint8_t kWrongPassword = 0x05;
constexpr uint8_t kOutsideFlash = 0x06;
constexpr uint8_t kUnknownCommand = 0x07;

uint32_t Little32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

void AppendLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The core length each command needs (0: at least the address and a byte).
size_t CoreLength(uint8_t command) {
  switch (command) {
    case kConnect:
    case kStartApplication: return 1;
    // The command byte plus the 32-byte password makes 33 core bytes.
    case kUnlock: return 1 + sizeof(LoaderPassword);
    case kEraseRange:
    case kVerify: return 9;
    default: return 0;
  }
}

}  // namespace

TiBootLoader::TiBootLoader(ModuleFlash& flash, const LoaderPassword& password,
                           const LoaderFaults& faults)
    : flash(flash), password(password), faults(faults) {}

void TiBootLoader::Enter() {
  unlocked = false;
  answer.clear();
  answerRead = 0;
}

bool TiBootLoader::Read(std::vector<uint8_t>& out) {
  // A request for more than is queued takes nothing, so the host can retry with a smaller count.
  if (answer.size() - answerRead < out.size()) return false;
  std::copy_n(answer.begin() + static_cast<long>(answerRead), out.size(), out.begin());
  answerRead += out.size();
  return true;
}

void TiBootLoader::Acknowledge(uint8_t code) {
  // Each packet discards whatever of the previous answer was still unread, so the acknowledgement
  // is the first byte read after every packet.
  answer.assign(1, code);
  answerRead = 0;
}

void TiBootLoader::Respond(const std::vector<uint8_t>& core) {
  answer.push_back(kHeader);
  // The length goes out little-endian: a five-byte CRC response core gives bytes 05 00.
  answer.push_back(static_cast<uint8_t>(core.size()));
  answer.push_back(static_cast<uint8_t>(core.size() >> 8));
  answer.insert(answer.end(), core.begin(), core.end());
  AppendLittle32(answer, LoaderCrc(core.data(), core.size()));
}

void TiBootLoader::Status(uint8_t code) {
  Respond({kStatusMessage, code});
}

TiBootLoader::Event TiBootLoader::Receive(std::vector<uint8_t> packet) {
  // The counter advances before any check, so even a packet that would be rejected counts. The
  // flipped byte sits halfway along everything after the length field: in an 8-byte connect packet
  // that is byte 5, a CRC byte.
  if (++packets == faults.corruptPacket && packet.size() > 3) {
    packet[3 + (packet.size() - 3) / 2] ^= 0x04;
  }
  if (packet.size() < 3 || packet[0] != kHeader) {
    Acknowledge(kBadHeader);
    return Event::None;
  }
  // The length is little-endian. A length of 1 requires exactly 8 bytes on the wire.
  const size_t length = size_t{packet[1]} | size_t{packet[2]} << 8;
  if (length == 0) {
    Acknowledge(kEmptyPacket);
    return Event::None;
  }
  if (length > kBufferSize || packet.size() != length + kFraming) {
    Acknowledge(kBadLength);
    return Event::None;
  }
  const std::vector<uint8_t> core(packet.begin() + 3, packet.begin() + 3 + length);
  if (LoaderCrc(core.data(), core.size()) != Little32(&packet[3 + length])) {
    Acknowledge(kBadCrc);
    return Event::None;
  }
  // The 0x00 byte is queued before Execute runs, so any status or CRC response follows it in the
  // same answer.
  Acknowledge(kAccepted);
  return Execute(core);
}

TiBootLoader::Event TiBootLoader::Execute(const std::vector<uint8_t>& core) {
  const uint8_t command = core[0];
  const size_t needed = CoreLength(command);
  // Program has core length 0 in the table but is still known. It needs the command, a 4-byte
  // address and at least one data byte: 6 core bytes.
  const bool known = needed != 0 || command == kProgram;
  if (!known || (needed != 0 && core.size() != needed) || (needed == 0 && core.size() < 6)) {
    Status(kUnknownCommand);
    return Event::None;
  }
  if (command == kConnect) return Event::None;
  if (command == kUnlock) {
    // A refused unlock uses up one count and also relocks a loader that was already unlocked.
    const bool refused = faults.refusePassword > 0;
    if (refused) --faults.refusePassword;
    unlocked = !refused && std::equal(password.begin(), password.end(), core.begin() + 1);
    Status(unlocked ? kDone : kWrongPassword);
    return Event::None;
  }
  // Every command below requires a successful unlock since the last Enter or failed unlock.
  if (!unlocked) {
    Status(kLocked);
    return Event::None;
  }
  // Starting the application is the one command without an address.
  if (command == kStartApplication) return Event::StartApplication;
  // Erase and verify carry a second 32-bit word at offset 5, and program carries its data from
  // offset 5.
  const uint32_t address = Little32(&core[1]);
  switch (command) {
    case kEraseRange:
      Status(flash.Erase(address, Little32(&core[5])) ? kDone : kOutsideFlash);
      break;
    case kProgram: {
      // Only unlocked, well-formed program packets are counted. The drop also clears the queued
      // acknowledgement, so the host reads nothing back.
      if (++programs == faults.dropAtProgram) {
        answer.clear();
        return Event::DropOffBus;
      }
      const ModuleFlash::Written written = flash.Program(address, &core[5], core.size() - 5);
      Status(written == ModuleFlash::Written::Done          ? kDone
             : written == ModuleFlash::Written::CheckFailed ? kWriteCheckFailed
                                                            : kOutsideFlash);
      break;
    }
    case kVerify: {
      uint32_t crc = 0;
      if (!flash.Crc(address, Little32(&core[5]), crc)) {
        Status(kOutsideFlash);
        break;
      }
      // Only verifications over a valid range are counted. With verifySkip 2 and failingVerify 1,
      // the third valid verify answers the inverted CRC.
      ++verifications;
      if (verifications > faults.verifySkip &&
          verifications <= faults.verifySkip + faults.failingVerify) {
        crc = ~crc;
      }
      std::vector<uint8_t> result{kCrcMessage};
      AppendLittle32(result, crc);
      Respond(result);
      break;
    }
    default: break;
  }
  return Event::None;
}

}  // namespace ox::virt
