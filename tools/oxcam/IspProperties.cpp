/*
 * Looks up ISP properties by name in kIspProperties and converts their integer values to and from
 * text and JSON. Menu properties map fixed numbers to names; other values are stored multiplied by
 * the property's scale, so text and JSON show the value divided by the scale and parsing
 * multiplies back and rounds.
 */
#include "IspProperties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Text.h"

namespace oxcam {

const IspPropertyName* FindIspProperty(const std::string& name) {
  // A linear, exact and case-sensitive search; the first match is returned, nullptr when there is
  // none.
  for (const auto& entry : kIspProperties) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

std::vector<IspMenuItem> IspMenu(const IspPropertyName& property) {
  // The values of OX_ISP_IMAGE_PROPERTIES. The flicker modes select the
  // ISP's words off, 50 Hz, 60 Hz and automatic detection; the special
  // effects its effect modes 0, 3, 6, 7 and 15 (the AP1302's normal, black
  // and white, grayscale, negative and sketch).
  switch (property.property) {
    case OX_ISP_WHITE_BALANCE_MODE: return {{0, "manual"}, {1, "auto"}};
    case OX_ISP_EXPOSURE_MODE: return {{0, "manual"}, {1, "auto"}, {2, "auto-gain"}};
    case OX_ISP_SPECIAL_EFFECT:
      return {{0, "normal"}, {1, "black-white"}, {2, "grayscale"}, {3, "negative"}, {4, "sketch"}};
    case OX_ISP_FLIP: return {{0, "none"}, {1, "horizontal"}, {2, "vertical"}, {3, "both"}};
    case OX_ISP_FLICK_MODE: return {{0, "off"}, {1, "50hz"}, {2, "60hz"}, {3, "auto"}};
    case OX_ISP_EHDR_MODE: return {{0, "off"}, {1, "on"}};
    default: return {};
  }
}

std::string IspValueText(const IspPropertyName& property, int value) {
  // A menu name wins; a value missing from the menu, or any value of a property without a menu,
  // falls back to the numeric form.
  for (const IspMenuItem& item : IspMenu(property)) {
    if (item.value == value) return item.name;
  }
  return FormatIspValue(property, value);
}

std::string FormatIspValue(const IspPropertyName& property, int value) {
  // Scale 1 prints an integer, scale 25 two decimals and any other scale one: value 50 gives
  // "2.00" with scale 25 and "5.0" with scale 10.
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
  for (const IspMenuItem& item : IspMenu(property)) {
    // Menu names are compared with the lowercased text, so "AUTO" matches "auto".
    if (Lowercase(text) == item.name) {
      value = item.value;
      return true;
    }
  }
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // Refuses empty text, trailing characters, infinities and NaN.
  if (text.empty() || *end != '\0' || !std::isfinite(number)) return false;
  // With scale 25, "2.01" gives 50.25, which rounds to 50; results outside the int range are
  // refused rather than converted.
  const double scaled = std::round(number * property.scale);
  if (scaled < -2147483648.0 || scaled > 2147483647.0) return false;
  value = static_cast<int>(scaled);
  return true;
}

}  // namespace oxcam
