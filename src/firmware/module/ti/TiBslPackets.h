// Packets of the TI ROM bootstrap loader: header 0x80, the core's length
// (16 bits), the core (a command byte and its data), the CRC-32/JAMCRC of
// the core; every number little-endian. And the answers it gives: an
// acknowledgement byte (0 accepted), then for some commands a response
// packet framed the same way whose core is a status message (0x3B, status)
// or a verification result (0x32, CRC of the flash range).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/Span.h"

namespace ox::firmware::ti {

// Data bytes one program packet carries at most.
inline constexpr size_t kMaxProgramChunk = 128;
// Bytes of the response frame before its core: header and length.
inline constexpr size_t kResponseFrameHead = 3;
inline constexpr size_t kResponseCrcSize = 4;

using Packet = std::vector<uint8_t>;

Packet ConnectionPacket();
Packet UnlockPacket();
// Erases flash from `start` to `end`, both included.
Packet RangeErasePacket(uint32_t start, uint32_t end);
Packet ProgramPacket(uint32_t address, ByteSpan data);
Packet VerifyPacket(uint32_t address, uint32_t length);
Packet StartApplicationPacket();

// The CRC the loader computes over a flash range, over the same bytes here.
uint32_t FlashRangeCrc(ByteSpan bytes);

// A whole response frame read from the loader (head, core, CRC).
// Whether it is a status message reporting success.
bool IsSuccessStatus(ByteSpan response);
// The CRC of a verification result; none for any other response.
std::optional<uint32_t> VerificationCrc(ByteSpan response);
// The response byte at `offset`, 0xFF when the response is shorter.
uint8_t ResponseByte(ByteSpan response, size_t offset);

}  // namespace ox::firmware::ti
