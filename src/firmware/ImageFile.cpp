/*
 * Reads the file in 64 KiB chunks up to the size bound, growing the vector by each chunk and then
 * trimming it to what arrived.
 */
#include "firmware/ImageFile.h"

#include <algorithm>
#include <fstream>

namespace ox::firmware {

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return false;
  constexpr size_t kChunk = size_t{64} << 10;
  bytes.clear();
  while (file && bytes.size() < kMaxImageFileSize) {
    const size_t before = bytes.size();
    bytes.resize(before + std::min(kChunk, kMaxImageFileSize - before));
    file.read(reinterpret_cast<char*>(bytes.data() + before),
              static_cast<std::streamsize>(bytes.size() - before));
    // gcount trims the chunk to the bytes actually read; a short read sets the stream's failure
    // state, which ends the loop.
    bytes.resize(before + static_cast<size_t>(file.gcount()));
  }
  return true;
}

}  // namespace ox::firmware
