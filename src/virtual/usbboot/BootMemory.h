// A memory of a USB boot device (RAM, I2C EEPROM, flash), kept as a plain
// file of exactly the memory's size when it has a path, so that a user or
// a test can look at what was written and the next process finds it. A
// file of another size, or none, starts as `blank`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ox::virt {

class BootMemory {
 public:
  // `path` "" keeps the bytes in this object only.
  BootMemory(std::string path, size_t size, uint8_t blank);

  size_t Size() const { return bytes.size(); }
  const std::string& Path() const { return path; }
  const std::vector<uint8_t>& Bytes() const { return bytes; }
  // Whether [offset, offset + length) lies inside.
  bool Holds(uint64_t offset, uint64_t length) const;

  // Each is false when the change cannot be kept in the file; the range
  // must lie inside.
  bool Write(size_t offset, const uint8_t* data, size_t length);
  // NOR programming: a bit can only go from 1 to 0.
  bool Program(size_t offset, const uint8_t* data, size_t length);
  bool Fill(size_t offset, size_t length, uint8_t value);

 private:
  bool Keep(size_t offset, size_t length);

  std::string path;
  std::vector<uint8_t> bytes;
  bool fileWhole = false;  // the file holds every byte, so ranges can go in place
};

}  // namespace ox::virt
