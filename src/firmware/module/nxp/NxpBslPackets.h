// Packets of the NXP microcontrollers' ROM bootloader: 0x5A, a packet type,
// and for command, response and data packets the payload length (16-bit),
// the CRC-16/XMODEM of the first four bytes and the payload, then the
// payload; every number little-endian. Acknowledgement and ping are the
// start byte and their type alone.
//
// A command payload is its tag, flags (0x01: a data phase follows), 0, the
// parameter count and the 32-bit parameters; the loader answers with a
// 12-byte response payload: tag (0xA0 generic, 0xA7 property), flags, 0,
// parameter count, status, then the tag of the command answered or the
// property's value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/Span.h"

namespace ox::firmware::nxp {

inline constexpr uint8_t kStartByte = 0x5A;
inline constexpr uint8_t kAckType = 0xA1;
inline constexpr uint8_t kCommandType = 0xA4;
inline constexpr uint8_t kDataType = 0xA5;
inline constexpr uint8_t kPingType = 0xA6;
inline constexpr uint8_t kPingResponseType = 0xA7;

// Start byte, type, length, CRC.
inline constexpr size_t kFraming = 6;
// A response packet: the framing and its 12-byte payload.
inline constexpr size_t kResponseSize = kFraming + 12;
// The ping response after its start byte and type: protocol version,
// options and a CRC.
inline constexpr size_t kPingResponseRest = 8;

using Packet = std::vector<uint8_t>;

Packet Acknowledgement();
Packet Ping();
// A command packet: tag, flags, 0, the parameter count, the parameters.
Packet CommandPacket(uint8_t tag, uint8_t flags, std::initializer_list<uint32_t> parameters);
// A command packet from four header bytes (tag, flags, 0, count) and the
// parameters that follow them.
Packet CommandPacket(const uint8_t (&header)[4], std::initializer_list<uint32_t> parameters);
Packet DataPacket(ByteSpan data);

// The CRC a framed packet should carry: over its first four bytes and
// everything after the CRC field. `packet` holds at least the framing.
uint16_t FrameCrc(ByteSpan packet);
// The CRC the packet carries.
uint16_t CarriedCrc(ByteSpan packet);

// Fields of a response packet of kResponseSize bytes.
uint32_t ResponseStatus(ByteSpan response);
uint32_t ResponseValue(ByteSpan response);

}  // namespace ox::firmware::nxp
