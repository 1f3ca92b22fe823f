/*
 * Keeps a boot memory in a vector that starts either blank or as its file's exact contents. Each
 * Write, Program or Fill changes the vector first; Keep then mirrors the change into the file and
 * reports whether that worked.
 */
#include "virtual/usbboot/BootMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace ox::virt {

BootMemory::BootMemory(std::string path, size_t size, uint8_t blank)
    : path(std::move(path)), bytes(size, blank) {
  if (this->path.empty()) return;
  std::ifstream file(this->path, std::ios::binary);
  if (!file) return;
  std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
  // A file of the wrong size is ignored. Because fileWhole stays false, the first change truncates
  // the file and rewrites it whole.
  if (stored.size() != size) {
    std::fprintf(stderr, "oxvirtual: %s is not %zu bytes long; starting from a blank memory\n",
                 this->path.c_str(), size);
    return;
  }
  bytes = std::move(stored);
  fileWhole = true;
}

bool BootMemory::Holds(uint64_t offset, uint64_t length) const {
  // Subtracting avoids overflow: with 0x10000 bytes, offset 0xFFFF and length 2 fails, since 2 >
  // 1.
  return offset <= bytes.size() && length <= bytes.size() - offset;
}

bool BootMemory::Write(size_t offset, const uint8_t* data, size_t length) {
  std::copy(data, data + length, bytes.begin() + offset);
  return Keep(offset, length);
}

bool BootMemory::Program(size_t offset, const uint8_t* data, size_t length) {
  // For example, 0xF0 programmed with 0x3C leaves 0x30.
  for (size_t i = 0; i < length; ++i) bytes[offset + i] &= data[i];
  return Keep(offset, length);
}

bool BootMemory::Fill(size_t offset, size_t length, uint8_t value) {
  std::fill_n(bytes.begin() + offset, length, value);
  return Keep(offset, length);
}

bool BootMemory::Keep(size_t offset, size_t length) {
  if (path.empty()) return true;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fileWhole ? 0 : O_TRUNC), 0644);
  if (fd < 0) return false;
  // The first change writes the whole memory, later ones only their range.
  const size_t from = fileWhole ? offset : 0;
  const size_t count = fileWhole ? length : bytes.size();
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + from + done, count - done, static_cast<off_t>(from + done));
    // A failed or zero-length write leaves done short of count, so Keep returns false and
    // fileWhole is unchanged; while it is false, the next change rewrites the whole file.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool kept = ::close(fd) == 0 && done == count;
  if (kept) fileWhole = true;
  return kept;
}

}  // namespace ox::virt
