/*
 * Parses Intel HEX text line by line, checking each record's shape and checksum and tracking the
 * base address that 02 and 04 records set. Data records are held aside, and their bytes go into
 * one pool. After the last record the lowest and highest addresses are known, so the output is
 * sized once and filled with 0xFF. The records are then copied in the order they arrived, so a
 * later record at the same address wins.
 */
#include "formats/IntelHex.h"

#include <algorithm>

namespace ox::formats {

namespace {

// The fixed fields around the data: ':', byte count, address, type, checksum.
constexpr size_t kFixedCharacters = 11;

enum RecordType : uint8_t {
  kData = 0x00,
  kEndOfFile = 0x01,
  kExtendedSegmentAddress = 0x02,
  kStartSegmentAddress = 0x03,
  kExtendedLinearAddress = 0x04,
  kStartLinearAddress = 0x05,
};

// Returns -1 for a character that is not a hexadecimal digit in either case.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The record's bytes (count, address, type, data, checksum) from its
// hexadecimal digits; false when a character is not one.
bool DecodeRecord(std::string_view digits, std::vector<uint8_t>& record) {
  // The caller has already fixed the length: `digits` excludes the ':' and holds 10 + 2 × count
  // characters, an even number, so every byte has both of its digits.
  record.resize(digits.size() / 2);
  for (size_t i = 0; i < record.size(); ++i) {
    const int high = Nibble(digits[2 * i]);
    const int low = Nibble(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    record[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Data records as they arrive, applied in order once the extent is known.
struct DataRecord {
  uint64_t address;
  size_t offset;  // into the pool of data bytes
  uint8_t length;
};

}  // namespace

IntelHexResult ParseIntelHex(std::string_view text, size_t maxSpan, std::vector<uint8_t>& bytes) {
  bytes.clear();
  IntelHexResult result;
  std::vector<DataRecord> records;
  std::vector<uint8_t> pool;
  std::vector<uint8_t> record;
  uint64_t base = 0;
  bool anyData = false;
  size_t lineNumber = 0;
  const auto fail = [&](IntelHexFault fault) {
    result.fault = fault;
    result.line = lineNumber;
    return result;
  };

  size_t position = 0;
  while (position < text.size()) {
    const size_t newline = text.find('\n', position);
    const size_t end = newline == std::string_view::npos ? text.size() : newline;
    std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++lineNumber;
    while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;

    if (line[0] != ':') return fail(IntelHexFault::InvalidFormat);
    // The count comes from its two digits before the full length is checked. For count 0x10 the
    // record must be exactly 11 + 32 = 43 characters.
    if (line.size() < kFixedCharacters) return fail(IntelHexFault::LineTooShort);
    const int countHigh = Nibble(line[1]);
    const int countLow = Nibble(line[2]);
    if (countHigh < 0 || countLow < 0) return fail(IntelHexFault::InvalidFormat);
    const size_t count = static_cast<size_t>(countHigh << 4 | countLow);
    if (line.size() < kFixedCharacters + 2 * count) return fail(IntelHexFault::LineTooShort);
    if (line.size() > kFixedCharacters + 2 * count) return fail(IntelHexFault::InvalidFormat);
    if (!DecodeRecord(line.substr(1), record)) return fail(IntelHexFault::InvalidFormat);

    uint8_t sum = 0;
    for (const uint8_t byte : record) sum = static_cast<uint8_t>(sum + byte);
    if (sum != 0) return fail(IntelHexFault::ChecksumError);

    // Bytes 1 and 2 hold the big-endian 16-bit address; byte 0 is the count already read from the
    // digits.
    const uint16_t address = static_cast<uint16_t>(record[1] << 8 | record[2]);
    const uint8_t type = record[3];
    const uint8_t* data = record.data() + 4;
    switch (type) {
      case kData: {
        // A zero-length data record adds nothing and does not set the extent or anyData.
        if (count == 0) break;
        const uint64_t first = base + address;
        const uint64_t last = first + count - 1;
        const uint64_t lowest = anyData ? std::min(result.lowest, first) : first;
        const uint64_t highest = anyData ? std::max(result.highest, last) : last;
        // The extent is tested as it would be with this record, before it is stored. With maxSpan
        // 4096, records at 0x0 and 0x1000 give 0x1000 - 0 = 4096 and fail. The 64-bit addresses
        // keep base + address from wrapping.
        if (highest - lowest >= maxSpan) return fail(IntelHexFault::RangeTooLarge);
        result.lowest = lowest;
        result.highest = highest;
        anyData = true;
        records.push_back({first, pool.size(), static_cast<uint8_t>(count)});
        pool.insert(pool.end(), data, data + count);
        break;
      }
      // Moving position to the end stops the loop, so no text after the end-of-file record is
      // read.
      case kEndOfFile: position = text.size(); break;
      case kExtendedSegmentAddress:
      case kExtendedLinearAddress: {
        if (count != 2) return fail(IntelHexFault::InvalidFormat);
        const uint64_t value = uint64_t{data[0]} << 8 | data[1];
        // A segment base is the value times 16 and a linear base the value times 65536. A 02
        // record of 0x1000 and a 04 record of 0x0001 both give base 0x10000.
        base = type == kExtendedSegmentAddress ? value << 4 : value << 16;
        break;
      }
      case kStartSegmentAddress:
      case kStartLinearAddress: break;
      default: return fail(IntelHexFault::UnknownRecordType);
    }
  }
  // This is also reached when an end-of-file record comes before any data.
  if (!anyData) return fail(IntelHexFault::NoData);

  // These bounds already passed the maxSpan check, so the output is at most maxSpan bytes.
  bytes.assign(static_cast<size_t>(result.highest - result.lowest + 1), 0xFF);
  for (const DataRecord& data : records) {
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(data.offset), data.length,
                bytes.begin() + static_cast<std::ptrdiff_t>(data.address - result.lowest));
  }
  return result;
}

std::string IntelHexFaultText(const IntelHexResult& result, size_t maxSpan) {
  const std::string where = " at line " + std::to_string(result.line);
  switch (result.fault) {
    case IntelHexFault::None: return {};
    case IntelHexFault::InvalidFormat: return "Invalid HEX format" + where;
    case IntelHexFault::LineTooShort: return "Line too short" + where;
    case IntelHexFault::ChecksumError: return "Checksum error" + where;
    case IntelHexFault::UnknownRecordType: return "Unknown record type" + where;
    case IntelHexFault::RangeTooLarge:
      return "HEX data spans more than " + std::to_string(maxSpan) + " bytes" + where;
    // It carries no line, because it is found only after the whole text has been read.
    case IntelHexFault::NoData: return "No data found in HEX file";
  }
  return {};
}

}  // namespace ox::formats
