// File-reading parsers take a path: each fuzz input goes to one scratch file
// that lives for the run.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log/OxLogger.h"

namespace fuzz {

// Writes `data` to the scratch file and returns its path ("" when it
// cannot be written).
inline std::string WriteScratchFile(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    OxLogger::SetLogLevel(OX_LOG_LEVEL_OFF);  // the parsers log every refusal
    std::string pattern = "/tmp/orvanesdk-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return std::string();
    close(fd);
    return pattern;
  }();
  static const bool removedAtExit = [] {
    return std::atexit([] { std::remove(path.c_str()); }) == 0;
  }();
  (void)removedAtExit;
  if (path.empty()) return path;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::string();
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written ? path : std::string();
}

}  // namespace fuzz
