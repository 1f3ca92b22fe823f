/*
 * Copies a profile record to and from controller and ISP registers through the kFields table.
 * CaptureProfile reads each field, stores its bytes little-endian at the field's offset, and seals
 * the record. ApplyProfile rebuilds each value and writes it back, skipping the three
 * stream-format fields. The seal is a 16-bit byte sum of bytes 0 to 77, stored low byte first at
 * 78 and 79.
 */
#include "virtual/modules/SensorProfile.h"

#include <algorithm>

namespace ox::virt {
namespace {

struct Field {
  uint8_t offset;
  uint8_t size;  // 1: low byte of the word; 4: two words, high word first
  RegisterSpace space;
  uint16_t address;
  bool streamFormat;  // follows the stream, not applied at start-up
};

constexpr RegisterSpace C = RegisterSpace::Controller;
constexpr RegisterSpace I = RegisterSpace::Isp;

// The offsets leave gaps (18 to 21, 47 to 48, 72 to 77). Capture never writes those bytes, yet
// they still count in the checksum.
constexpr Field kFields[] = {
    {3, 2, C, 0x3100, true},   {5, 2, C, 0x3102, true},   {7, 1, C, 0x3104, true},
    {9, 2, C, 0x3108, false},  {11, 1, C, 0x310A, false}, {12, 4, C, 0x310C, false},
    {16, 4, C, 0x3110, false}, {22, 1, C, 0x3116, false}, {23, 4, C, 0x3118, false},
    {27, 1, C, 0x3124, false}, {28, 2, C, 0x3130, false}, {30, 1, C, 0x3136, false},
    {31, 2, C, 0x3138, false}, {33, 2, C, 0x313E, false}, {35, 2, C, 0x3144, false},
    {37, 2, C, 0x314A, false}, {39, 2, C, 0x3150, false}, {41, 2, C, 0x3156, false},
    {43, 2, C, 0x315C, false}, {45, 1, C, 0x3162, false}, {46, 1, C, 0x3164, false},
    {49, 2, C, 0x3168, false}, {51, 2, C, 0x316E, false}, {53, 2, C, 0x3170, false},
    {55, 2, C, 0x317A, false}, {57, 2, C, 0x317C, false}, {59, 1, C, 0x3180, false},
    {60, 2, I, 0x52DE, false}, {62, 2, I, 0x71EA, false}, {64, 2, I, 0x71EC, false},
    {66, 2, I, 0x71EE, false}, {68, 2, I, 0x532E, false}, {70, 2, I, 0x5342, false},
};

constexpr size_t kChecksumOffset = 78;
constexpr size_t kOlderFirmwareEnd = 60;  // the eHDR settings came later

// The sum wraps modulo 65536.
uint16_t Sum(const ProfileRecord& record, size_t end = kChecksumOffset) {
  uint16_t sum = 0;
  for (size_t i = 0; i < end; ++i) sum = static_cast<uint16_t>(sum + record[i]);
  return sum;
}

void StoreChecksum(ProfileRecord& record, uint16_t sum) {
  record[kChecksumOffset] = static_cast<uint8_t>(sum);
  record[kChecksumOffset + 1] = static_cast<uint8_t>(sum >> 8);
}

}  // namespace

void CaptureProfile(ProfileRecord& record, const ReadWord& read) {
  for (const Field& field : kFields) {
    uint32_t value = read(field.space, field.address);
    if (field.size == 1) value &= 0xFF;
    // For example, 0x310C reading 0x1234 and 0x310E reading 0x5678 give 0x12345678, stored as 78
    // 56 34 12 at offsets 12 to 15.
    if (field.size == 4) value = value << 16 | read(field.space, field.address + 2);
    for (int i = 0; i < field.size; ++i) {
      record[field.offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  }
  SealProfile(record);
}

void ApplyProfile(const ProfileRecord& record, const WriteWord& write) {
  for (const Field& field : kFields) {
    // Fields at offsets 3, 5 and 7 follow the live stream, so a stored profile does not override
    // them.
    if (field.streamFormat) continue;
    uint32_t value = 0;
    for (int i = 0; i < field.size; ++i) value |= uint32_t{record[field.offset + i]} << (8 * i);
    if (field.size == 4) {
      // The high word goes to the field's address and the low word to address + 2, the reverse of
      // capture.
      write(field.space, field.address, static_cast<uint16_t>(value >> 16));
      write(field.space, field.address + 2, static_cast<uint16_t>(value));
    } else {
      write(field.space, field.address, static_cast<uint16_t>(value));
    }
  }
}

void SealProfile(ProfileRecord& record) {
  StoreChecksum(record, Sum(record));
}

void SealAsOlderFirmware(ProfileRecord& record) {
  // Bytes 60 to 77, including all the ISP fields, are set to 0xFF, and the checksum covers only
  // bytes 0 to 59.
  std::fill(record.begin() + kOlderFirmwareEnd, record.begin() + kChecksumOffset, 0xFF);
  StoreChecksum(record, Sum(record, kOlderFirmwareEnd));
}

bool ProfileIntact(const ProfileRecord& record) {
  // The stored checksum is reassembled low byte first and compared with the sum over bytes 0 to
  // 77.
  return (record[kChecksumOffset] | record[kChecksumOffset + 1] << 8) == Sum(record);
}

}  // namespace ox::virt
