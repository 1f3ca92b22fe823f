// Intel HEX text: records of data bytes at 16-bit addresses, with segment
// (02) and linear (04) base-address records, end-of-file (01), and start
// addresses (03, 05) that a loader of the data has no use for. The data
// comes out as one run of bytes from the lowest address written to the
// highest, gaps filled with 0xFF as in an erased flash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ox::formats {

enum class IntelHexFault {
  None,
  InvalidFormat,      // no ':' first, a character that is not hexadecimal, a
                      // record longer than its byte count, or a base-address
                      // record without its two bytes
  LineTooShort,       // fewer characters than the fixed fields and the data
  ChecksumError,      // the record's bytes do not sum to 0 modulo 256
  UnknownRecordType,  // a type other than 00 to 05
  RangeTooLarge,      // the data would span more than the caller's limit
  NoData,             // no data byte before the end
};

struct IntelHexResult {
  IntelHexFault fault = IntelHexFault::None;
  size_t line = 0;       // of the fault, counted from 1
  uint64_t lowest = 0;   // address of the first byte of the output
  uint64_t highest = 0;  // address of its last byte
};

// Parses `text` into `bytes`. Trailing white space (a CR of DOS line ends
// included) is ignored and empty lines are skipped; reading stops at the
// end-of-file record or at the end of the text. A data byte written again
// at the same address replaces the earlier one. `maxSpan` bounds the output
// (highest - lowest + 1) as the records arrive, so that two records far
// apart can never ask for gigabytes. On a fault `bytes` is empty.
IntelHexResult ParseIntelHex(std::string_view text, size_t maxSpan, std::vector<uint8_t>& bytes);

// "Checksum error at line 3" and the like; "" for no fault.
std::string IntelHexFaultText(const IntelHexResult& result, size_t maxSpan);

}  // namespace ox::formats
