// The sensor-configuration image a maker's camera exports: a 20-byte device
// name and a 15-byte library version (each NUL-padded), then one 4-byte
// record per register: the address little-endian, the value big-endian as
// the device returned it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "common/Span.h"

namespace ox::formats {

inline constexpr size_t kSensorConfigNameField = 20;
inline constexpr size_t kSensorConfigVersionField = 15;
inline constexpr size_t kSensorConfigHead = kSensorConfigNameField + kSensorConfigVersionField;

struct SensorConfigImage {
  std::string productName;  // the name field up to its first NUL
  // Register address -> value; a later record of an address replaces an
  // earlier one.
  std::unordered_map<uint16_t, uint16_t> registers;
  // Bytes after the last whole record (a record cut short).
  size_t trailingBytes = 0;
};

// False when `bytes` is shorter than the head.
bool ParseSensorConfigImage(ByteSpan bytes, SensorConfigImage& image);

}  // namespace ox::formats
