// The one refusal of a property value outside its range, logged before any
// device is touched.
#pragma once

#include "log/OxLogger.h"

// True when `value` lies outside [min, max], logged under `site`, the
// setter that refuses it.
template <typename T>
bool OutOfRange(OxCallSite site, const char* name, T value, T min, T max) {
  if (value >= min && value <= max) return false;
  OX_ERROR_AT(site, "{} out of range: {} (valid range: {} ~ {})", name, value, min, max);
  return true;
}
