// A module's flash kept as a plain file of exactly the flash's size in the
// state folder, so that what one process programs is what the next one
// finds. Writes go in place, only the bytes that changed; the module's
// state file (under its lock) tells the other processes when to read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ox::virt {

class FlashFile {
 public:
  explicit FlashFile(std::string path) : path(std::move(path)) {}

  const std::string& Path() const { return path; }
  // The whole flash; false when there is no file yet. A file of another
  // size, or one that cannot be read, is reported on standard error (once)
  // and read as absent.
  bool Read(size_t size, std::vector<uint8_t>& bytes);
  // Bytes first to last (inclusive) of `flash`; the whole flash when the
  // file does not hold one yet. False when it cannot be written.
  bool Write(const std::vector<uint8_t>& flash, uint32_t first, uint32_t last);

 private:
  void Report(const std::string& problem);

  std::string path;
  bool reported = false;
};

}  // namespace ox::virt
