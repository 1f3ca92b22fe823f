// Process-wide tables of the maker's cameras: the public range of every ISP
// property, and the sensor part names and colour kinds the product checks use.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

// Range of one ISP property in its own unit; `scale` turns that unit into
// the public integer (real properties are passed as value x scale).
struct ISPPropertyRange {
  using Value = std::variant<int32_t, double>;
  Value min;
  Value max;
  Value step;
  Value def;
  int32_t valueType;  // 0 integer, 1 real
  int32_t scale;
};

inline constexpr int32_t kISPIntegerProperty = 0;
inline constexpr int32_t kISPRealProperty = 1;

extern const std::unordered_map<OX_ISP_IMAGE_PROPERTIES, ISPPropertyRange> ISPRangesMap;
// onsemi sensor chip id -> part name.
extern const std::unordered_map<uint16_t, std::string> SensorProductMap;
// Sensor custom id -> "C" (colour) or "M" (monochrome).
extern const std::unordered_map<uint16_t, std::string> CustomerColorMap;
