// A host for the module's TI ROM loader: builds packets byte by byte and
// exchanges them through the bridge's tunnel, the way a loader client does
// on a USB camera (a packet's first two bytes travel as the register
// address, and so do they ahead of each read of the answer).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "virtual/modules/LoaderCrc.h"
#include "virtual/modules/TunnelHost.h"

namespace ox::virt::testing {

inline void AppendLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// 0x80, core length (little-endian), core, CRC of the core (little-endian).
inline std::vector<uint8_t> Packet(const std::vector<uint8_t>& core) {
  std::vector<uint8_t> packet{0x80, static_cast<uint8_t>(core.size()),
                              static_cast<uint8_t>(core.size() >> 8)};
  packet.insert(packet.end(), core.begin(), core.end());
  AppendLittle32(packet, LoaderCrc(core.data(), core.size()));
  return packet;
}

// A command with a 32-bit address and either a 32-bit number or data bytes.
inline std::vector<uint8_t> Command(uint8_t command, uint32_t address,
                                    const std::vector<uint8_t>& data) {
  std::vector<uint8_t> core{command};
  AppendLittle32(core, address);
  core.insert(core.end(), data.begin(), data.end());
  return core;
}

inline std::vector<uint8_t> Command(uint8_t command, uint32_t address, uint32_t number) {
  std::vector<uint8_t> bytes;
  AppendLittle32(bytes, number);
  return Command(command, address, bytes);
}

inline std::vector<uint8_t> Unlock(uint8_t fill = 0xFF) {
  std::vector<uint8_t> core(33, fill);
  core[0] = 0x21;
  return core;
}

// What the loader answered to one packet.
struct LoaderAnswer {
  int sent = 0;                            // the tunnel write's result
  std::optional<uint8_t> acknowledgement;  // none when it could not be read
  std::vector<uint8_t> response;           // the response packet, when one was read
};

class LoaderHost {
 public:
  explicit LoaderHost(QbsModule& module) : tunnel(module) {}

  int Send(const std::vector<uint8_t>& packet) {
    return tunnel.Write(0x48, 2, Register(packet),
                        std::vector<uint8_t>(packet.begin() + 2, packet.end()));
  }

  // Sends the packet, reads the acknowledgement and, when it is 0 and a
  // response is wanted, the response packet (header and length, then the
  // rest).
  LoaderAnswer Exchange(const std::vector<uint8_t>& packet, bool wantResponse) {
    LoaderAnswer answer;
    answer.sent = Send(packet);
    std::vector<uint8_t> bytes;
    if (tunnel.Read(0x48, 2, ReadRegister(packet), 1, bytes) != 0) return answer;
    answer.acknowledgement = bytes[0];
    if (bytes[0] != 0 || !wantResponse) return answer;
    if (tunnel.Read(0x48, 2, ReadRegister(packet), 3, bytes) != 0) return answer;
    answer.response = bytes;
    const uint16_t rest = static_cast<uint16_t>((bytes[1] | bytes[2] << 8) + 4);
    if (tunnel.Read(0x48, 2, ReadRegister(packet), rest, bytes) != 0) return answer;
    answer.response.insert(answer.response.end(), bytes.begin(), bytes.end());
    return answer;
  }

  // The core of a response packet after checking its framing.
  static std::vector<uint8_t> Core(const std::vector<uint8_t>& response) {
    if (response.size() < 7 || response[0] != 0x80) return {};
    const size_t length = response[1] | response[2] << 8;
    if (response.size() != length + 7) return {};
    std::vector<uint8_t> core(response.begin() + 3, response.begin() + 3 + length);
    uint32_t crc = 0;
    for (int i = 0; i < 4; ++i) crc |= uint32_t{response[3 + length + i]} << (8 * i);
    return crc == LoaderCrc(core.data(), core.size()) ? core : std::vector<uint8_t>{};
  }

  // The status code of a command answered by a status message, or -1.
  int Status(const std::vector<uint8_t>& core) {
    const LoaderAnswer answer = Exchange(Packet(core), true);
    const std::vector<uint8_t> reply = Core(answer.response);
    return reply.size() == 2 && reply[0] == 0x3B ? reply[1] : -1;
  }

  // The loader's CRC over flash, or nullopt when it did not give one.
  std::optional<uint32_t> Verify(uint32_t address, uint32_t length) {
    const LoaderAnswer answer = Exchange(Packet(Command(0x26, address, length)), true);
    const std::vector<uint8_t> reply = Core(answer.response);
    if (reply.size() != 5 || reply[0] != 0x32) return std::nullopt;
    return uint32_t{reply[1]} | uint32_t{reply[2]} << 8 | uint32_t{reply[3]} << 16 |
           uint32_t{reply[4]} << 24;
  }

  // Programs `data` at `address` in packets of at most 128 bytes; the first
  // status that is not 0, or 0.
  int Program(uint32_t address, const std::vector<uint8_t>& data) {
    for (size_t done = 0; done < data.size(); done += 128) {
      const size_t chunk = std::min<size_t>(128, data.size() - done);
      const int status =
          Status(Command(0x20, static_cast<uint32_t>(address + done),
                         std::vector<uint8_t>(data.begin() + done, data.begin() + done + chunk)));
      if (status != 0) return status;
    }
    return 0;
  }

  // The mode register at 0xBB (one-byte register address), or -1.
  int Mode() {
    std::vector<uint8_t> out;
    return tunnel.Read(0x48, 1, 0xBB, 1, out) == 0 ? out[0] : -1;
  }

  TunnelHost& Tunnel() { return tunnel; }

 private:
  // A packet's first two bytes; reads send 0x80 and the length's low byte
  // whatever the packet held.
  static uint32_t Register(const std::vector<uint8_t>& packet) {
    return uint32_t{packet[0]} << 8 | packet[1];
  }
  static uint32_t ReadRegister(const std::vector<uint8_t>& packet) { return 0x8000u | packet[1]; }

  TunnelHost tunnel;
};

}  // namespace ox::virt::testing
