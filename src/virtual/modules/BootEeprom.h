// The 128 KiB serial EEPROM that holds a QBI camera's ISP boot data, as a
// 24-series part with a two-byte memory address: two 64 KiB halves at two
// consecutive I2C addresses (the half is the lowest address bit).
//
// A write is the two address bytes and up to a page of data; the part
// latches the data into a 128-byte page buffer whose address counter wraps
// within the page, so bytes past the page's end land at its start, as on
// the real part. A write of the address alone only sets the address
// counter. A read returns bytes from the address counter on, wrapping at
// the end of the half; a read with no address continues where the last
// access ended.
//
// With a path the contents are a plain file of exactly 131072 bytes
// (EEPROM offset = file offset), read and written in place on every
// transfer, so that what one process writes is what the next one reads;
// until the file exists the part holds its factory contents. Without a
// path the contents live in this object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "virtual/modules/I2cBus.h"

namespace ox::virt {

class BootEeprom {
 public:
  static constexpr uint32_t kSize = 0x20000;
  static constexpr uint32_t kHalfSize = 0x10000;
  static constexpr uint32_t kPageSize = 128;

  BootEeprom(std::string path, std::vector<uint8_t> factory);

  // The I2C side of half 0 or 1.
  std::shared_ptr<I2cTarget> Half(int half);

  // `count` bytes from `offset` (within the part), as stored.
  std::vector<uint8_t> Contents(uint32_t offset, uint32_t count);
  // Fault: writes into the 128-byte page that holds `offset` are not
  // acknowledged.
  void RefusePage(uint32_t offset);
  // True once when a write could not be kept in the file since the last call.
  bool TakeStorageFailure();

  const std::string& Path() const { return path; }

 private:
  class Port;
  bool Transfer(int half, std::vector<I2cMessage>& messages);
  bool Load(uint32_t offset, uint8_t* out, uint32_t count);
  bool Store(uint32_t offset, const uint8_t* data, uint32_t count);
  void Report(const std::string& problem);

  std::mutex mutex;
  std::string path;
  std::vector<uint8_t> memory;  // the contents without a file; the factory contents with one
  std::optional<uint32_t> refusedPage;
  uint32_t counter[2] = {0, 0};  // the address counter of each half
  bool storageFailed = false;
  bool reported = false;
};

}  // namespace ox::virt
