/*
 * Builds the byte packets the TI ROM loader accepts and reads fields out of the response frames it
 * sends back. Each builder puts a command byte and its little-endian operands into a core, and
 * Frame wraps that core with the header, a 16-bit length and the core's CRC-32/JAMCRC. The parsers
 * index whole response frames starting after the 3-byte head, and they check the length before
 * reading any byte.
 */
#include "firmware/module/ti/TiBslPackets.h"

#include "common/ByteOrder.h"
#include "formats/Crc.h"

namespace ox::firmware::ti {

namespace {

constexpr uint8_t kHeader = 0x80;
constexpr uint8_t kConnect = 0x12;
constexpr uint8_t kUnlock = 0x21;
constexpr uint8_t kRangeErase = 0x23;
constexpr uint8_t kProgram = 0x20;
constexpr uint8_t kVerify = 0x26;
constexpr uint8_t kStartApplication = 0x40;

constexpr uint8_t kStatusMessage = 0x3B;
constexpr uint8_t kVerificationResult = 0x32;
constexpr size_t kCoreOffset = kResponseFrameHead;

// The password of a part whose interrupt vectors were never programmed,
// which is how the maker ships the loader.
constexpr size_t kPasswordSize = 32;
constexpr uint8_t kPasswordByte = 0xFF;

// Appends low byte first: 0x00012345 becomes 45 23 01 00.
void AppendLe32(Packet& packet, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    packet.push_back(static_cast<uint8_t>(value >> shift));
}

// Frames a core whose command byte and data are already in `core`.
Packet Frame(const Packet& core) {
  // The length counts the core only. A program packet carrying 128 data bytes has a core of 1 + 4
  // + 128 = 133 (0x85, 0x00) and is 140 bytes long in total.
  Packet packet{kHeader, static_cast<uint8_t>(core.size() & 0xFF),
                static_cast<uint8_t>(core.size() >> 8)};
  packet.insert(packet.end(), core.begin(), core.end());
  // The CRC covers the core alone, not the header or the length bytes.
  AppendLe32(packet, formats::ComputeCrc(formats::CrcKind::Jam32, core));
  return packet;
}

Packet AddressCommand(uint8_t command, uint32_t address) {
  Packet core{command};
  AppendLe32(core, address);
  return core;
}

}  // namespace

Packet ConnectionPacket() {
  return Frame({kConnect});
}

Packet UnlockPacket() {
  Packet core{kUnlock};
  // The core is the command byte followed by 32 bytes of 0xFF.
  core.insert(core.end(), kPasswordSize, kPasswordByte);
  return Frame(core);
}

Packet RangeErasePacket(uint32_t start, uint32_t end) {
  Packet core = AddressCommand(kRangeErase, start);
  AppendLe32(core, end);
  return Frame(core);
}

Packet ProgramPacket(uint32_t address, ByteSpan data) {
  Packet core = AddressCommand(kProgram, address);
  core.insert(core.end(), data.begin(), data.end());
  return Frame(core);
}

Packet VerifyPacket(uint32_t address, uint32_t length) {
  Packet core = AddressCommand(kVerify, address);
  AppendLe32(core, length);
  return Frame(core);
}

Packet StartApplicationPacket() {
  return Frame({kStartApplication});
}

uint32_t FlashRangeCrc(ByteSpan bytes) {
  return formats::ComputeCrc(formats::CrcKind::Jam32, bytes);
}

uint8_t ResponseByte(ByteSpan response, size_t offset) {
  // The 0xFF fallback lets error logs print a byte from a response that is too short.
  return offset < response.size() ? response[offset] : 0xFF;
}

bool IsSuccessStatus(ByteSpan response) {
  // Success needs at least the 3-byte head plus 2 core bytes, with core byte 0 equal to 0x3B and
  // core byte 1 equal to 0.
  return response.size() >= kCoreOffset + 2 && response[kCoreOffset] == kStatusMessage &&
         response[kCoreOffset + 1] == 0;
}

std::optional<uint32_t> VerificationCrc(ByteSpan response) {
  // Needs the 0x32 byte plus 4 CRC bytes in the core; the CRC is read little-endian starting at
  // frame offset 4.
  if (response.size() < kCoreOffset + 5 || response[kCoreOffset] != kVerificationResult) {
    return std::nullopt;
  }
  return LoadLittle32(response.data() + kCoreOffset + 1);
}

}  // namespace ox::firmware::ti
