// The sensor-configuration image a maker's camera exports, made whole in
// memory and then written at once: the device name and the library
// version, then one record per register dumped (address little-endian,
// value big-endian as the device returned it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/OxLogger.h"

class SensorConfigExport {
 public:
  // A name that does not fit its field is cut, keeping the terminating NUL.
  explicit SensorConfigExport(const std::string& deviceName);

  // The register `reg` and its two bytes as read.
  void Add(uint16_t reg, const uint8_t* value);

  // Replaces the file at `path` with the image, so that an export that
  // fails half-way leaves an earlier one as it was; 0, or -1 after logging
  // under `site`.
  int Save(OxCallSite site, const std::string& path) const;

 private:
  std::vector<uint8_t> image;
};
