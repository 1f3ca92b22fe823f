#include "IspProperties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace oxcam {

const IspPropertyName* FindIspProperty(const std::string& name) {
  for (const auto& entry : kIspProperties) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

std::string FormatIspValue(const IspPropertyName& property, int value) {
  if (property.scale == 1) return std::to_string(value);
  char text[32];
  std::snprintf(text, sizeof text, property.scale == 25 ? "%.2f" : "%.1f",
                static_cast<double>(value) / property.scale);
  return text;
}

Value IspJsonValue(const IspPropertyName& property, int value) {
  if (property.scale == 1) return long{value};
  return static_cast<double>(value) / property.scale;
}

bool ParseIspValue(const IspPropertyName& property, const std::string& text, int& value) {
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(number)) return false;
  const double scaled = std::round(number * property.scale);
  if (scaled < -2147483648.0 || scaled > 2147483647.0) return false;
  value = static_cast<int>(scaled);
  return true;
}

}  // namespace oxcam
