// A host for the module's NXP ROM loader: builds framing packets byte by
// byte and exchanges them through the bridge's tunnel, the way a loader
// client does on a USB camera (a packet is a write whose first byte, 0x5A,
// travels as a one-byte register address; answers are plain reads).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "virtual/modules/LoaderCrc16.h"
#include "virtual/modules/TunnelHost.h"

namespace ox::virt::testing {

inline void PutLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline uint32_t Little32At(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// 0x5A, type, payload length, CRC-16 of bytes 0..3 and the payload, payload.
inline std::vector<uint8_t> Frame(uint8_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame{0x5A, type, static_cast<uint8_t>(payload.size()),
                             static_cast<uint8_t>(payload.size() >> 8)};
  const uint16_t crc = LoaderCrc16(payload.data(), payload.size(), LoaderCrc16(frame.data(), 4));
  frame.push_back(static_cast<uint8_t>(crc));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

inline std::vector<uint8_t> CommandPacket(uint8_t tag, uint8_t flags,
                                          const std::vector<uint32_t>& parameters) {
  std::vector<uint8_t> payload{tag, flags, 0, static_cast<uint8_t>(parameters.size())};
  for (uint32_t parameter : parameters) PutLittle32(payload, parameter);
  return Frame(0xA4, payload);
}

inline const std::vector<uint8_t> kAck{0x5A, 0xA1};
inline const std::vector<uint8_t> kNak{0x5A, 0xA2};

// A checked response packet: its tag, status and value.
struct NxpResponse {
  uint8_t tag = 0;
  uint32_t status = 0;
  uint32_t value = 0;
};

class NxpLoaderHost {
 public:
  explicit NxpLoaderHost(QbsModule& module) : tunnel(module) {}

  int Send(const std::vector<uint8_t>& packet) {
    return tunnel.Write(0x48, 1, packet[0], std::vector<uint8_t>(packet.begin() + 1, packet.end()));
  }

  std::optional<std::vector<uint8_t>> Read(uint16_t count) {
    std::vector<uint8_t> bytes;
    if (tunnel.Read(0x48, 0, 0, count, bytes) != 0) return std::nullopt;
    return bytes;
  }

  // The 18-byte response packet after checking its framing and CRC.
  std::optional<NxpResponse> ReadResponse() {
    const auto bytes = Read(18);
    if (!bytes || (*bytes)[0] != 0x5A || (*bytes)[1] != 0xA4 || (*bytes)[2] != 12 ||
        (*bytes)[3] != 0) {
      return std::nullopt;
    }
    const std::vector<uint8_t> payload(bytes->begin() + 6, bytes->end());
    if (Frame(0xA4, payload) != *bytes || payload[3] != 2) return std::nullopt;
    return NxpResponse{payload[0], Little32At(payload, 4), Little32At(payload, 8)};
  }

  // Sends a command, reads the acknowledgement and the response and
  // acknowledges it; nullopt when any step fails.
  std::optional<NxpResponse> Exchange(const std::vector<uint8_t>& command) {
    if (Send(command) != 0 || Read(2) != kAck) return std::nullopt;
    const std::optional<NxpResponse> response = ReadResponse();
    if (response && Send(kAck) != 0) return std::nullopt;
    return response;
  }

  std::optional<uint32_t> Status(const std::vector<uint8_t>& command) {
    const std::optional<NxpResponse> response = Exchange(command);
    return response ? std::optional<uint32_t>(response->status) : std::nullopt;
  }

  // Write memory and its data phase in packets of `packet` bytes; the final
  // status, or nullopt when a packet was not acknowledged.
  std::optional<uint32_t> Write(uint32_t address, const std::vector<uint8_t>& data,
                                size_t packet = 32) {
    const auto start = Status(CommandPacket(0x04, 0x01, {address, uint32_t(data.size()), 0}));
    if (start != 0u) return start;
    for (size_t done = 0; done < data.size(); done += packet) {
      const auto from = data.begin() + static_cast<long>(done);
      const size_t chunk = std::min(packet, data.size() - done);
      if (Send(Frame(0xA5, std::vector<uint8_t>(from, from + static_cast<long>(chunk)))) != 0 ||
          Read(2) != kAck) {
        return std::nullopt;
      }
    }
    const std::optional<NxpResponse> final = ReadResponse();
    if (!final || Send(kAck) != 0) return std::nullopt;
    return final->status;
  }

  // Read memory and its data phase; the bytes, or nullopt when a step or a
  // data packet's check failed.
  std::optional<std::vector<uint8_t>> ReadBack(uint32_t address, uint32_t length) {
    if (Status(CommandPacket(0x03, 0, {address, length, 0})) != 0u) return std::nullopt;
    std::vector<uint8_t> data;
    while (data.size() < length) {
      const uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(32, length - data.size()));
      const auto packet = Read(static_cast<uint16_t>(chunk + 6));
      if (!packet) return std::nullopt;
      const std::vector<uint8_t> payload(packet->begin() + 6, packet->end());
      if (Frame(0xA5, payload) != *packet || Send(kAck) != 0) return std::nullopt;
      data.insert(data.end(), payload.begin(), payload.end());
    }
    const std::optional<NxpResponse> final = ReadResponse();
    if (!final || final->status != 0 || Send(kAck) != 0) return std::nullopt;
    return data;
  }

  TunnelHost& Tunnel() { return tunnel; }

 private:
  TunnelHost tunnel;
};

}  // namespace ox::virt::testing
