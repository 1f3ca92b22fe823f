// The on-sensor profile a module keeps in flash at 0x4100: 80 bytes with the
// stream format and the ISP settings it applies at start-up, a profile flag
// in byte 0 and a checksum (sum of bytes 0 to 77) in bytes 78 and 79.
//
// Every setting is the word of one module register (or of an ISP register
// for the eHDR settings), stored little-endian; single-byte fields keep the
// register's low byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace ox::virt {

constexpr uint16_t kProfileAddress = 0x4100;
constexpr size_t kProfileSize = 80;
using ProfileRecord = std::array<uint8_t, kProfileSize>;

enum class RegisterSpace { Controller, Isp };

using ReadWord = std::function<uint16_t(RegisterSpace, uint16_t)>;
using WriteWord = std::function<void(RegisterSpace, uint16_t, uint16_t)>;

// Stores the current settings into the record (the flag byte is kept) and
// seals it with its checksum.
void CaptureProfile(ProfileRecord& record, const ReadWord& read);
// Writes the record's settings (not the stream format) to the registers.
void ApplyProfile(const ProfileRecord& record, const WriteWord& write);
void SealProfile(ProfileRecord& record);
// The record as a firmware before 24.07.01.00 left it: no eHDR settings
// (bytes 60 to 77 erased) and a checksum over bytes 0 to 59 alone.
void SealAsOlderFirmware(ProfileRecord& record);
bool ProfileIntact(const ProfileRecord& record);

}  // namespace ox::virt
