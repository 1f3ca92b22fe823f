/*
 * Builds and reads the ROM loader's packets. Frame writes the start byte, the type, the 16-bit
 * payload length and a zeroed CRC field, appends the payload, then stores the CRC over bytes 0–3
 * and the payload. The response accessors read fixed little-endian offsets, so callers must check
 * a packet's size first.
 */
#include "firmware/module/nxp/NxpBslPackets.h"

#include "common/ByteOrder.h"
#include "formats/Crc.h"

namespace ox::firmware::nxp {

namespace {

// Offsets into the payload: after tag, flags, 0 and count comes the status; after the status comes
// the value.
constexpr size_t kStatusOffset = kFraming + 4;
constexpr size_t kValueOffset = kFraming + 8;

void AppendLe32(Packet& packet, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    packet.push_back(static_cast<uint8_t>(value >> shift));
}

// The length is cut to 16 bits; a 16-byte payload gives the length bytes 0x10, 0x00.
Packet Frame(uint8_t type, const Packet& payload) {
  Packet packet{kStartByte,
                type,
                static_cast<uint8_t>(payload.size()),
                static_cast<uint8_t>(payload.size() >> 8),
                0,
                0};
  packet.insert(packet.end(), payload.begin(), payload.end());
  StoreLittle16(packet.data() + 4, FrameCrc(packet));
  return packet;
}

}  // namespace

Packet Acknowledgement() {
  return {kStartByte, kAckType};
}

Packet Ping() {
  return {kStartByte, kPingType};
}

Packet CommandPacket(const uint8_t (&header)[4], std::initializer_list<uint32_t> parameters) {
  Packet payload(header, header + 4);
  for (uint32_t parameter : parameters) AppendLe32(payload, parameter);
  return Frame(kCommandType, payload);
}

Packet CommandPacket(uint8_t tag, uint8_t flags, std::initializer_list<uint32_t> parameters) {
  // Byte 3 carries the parameter count, e.g. 1 for a property query.
  const uint8_t header[4] = {tag, flags, 0, static_cast<uint8_t>(parameters.size())};
  return CommandPacket(header, parameters);
}

Packet DataPacket(ByteSpan data) {
  return Frame(kDataType, Packet(data.begin(), data.end()));
}

uint16_t FrameCrc(ByteSpan packet) {
  formats::Crc crc(formats::CrcKind::Xmodem16);
  // The CRC skips bytes 4–5, the CRC field itself. This lets the same function check received
  // packets.
  crc.Update(packet.subspan(0, 4));
  crc.Update(packet.subspan(kFraming));
  return static_cast<uint16_t>(crc.Value());
}

uint16_t CarriedCrc(ByteSpan packet) {
  return LoadLittle16(packet.data() + 4);
}

uint32_t ResponseStatus(ByteSpan response) {
  return LoadLittle32(response.data() + kStatusOffset);
}

uint32_t ResponseValue(ByteSpan response) {
  return LoadLittle32(response.data() + kValueOffset);
}

}  // namespace ox::firmware::nxp
