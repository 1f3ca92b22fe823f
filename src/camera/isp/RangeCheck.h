// The one refusal of a property value outside its range, logged before any
// device is touched.
#pragma once

#include "log/OxLogger.h"

// Where a refusal comes from: the setter's name and line, as every message
// of the library's own code carries them.
struct OxCallSite {
  const char* function;
  int line;
};
#define OX_CALL_SITE (OxCallSite{__func__, __LINE__})

// True (and logged) when `value` lies outside [min, max].
template <typename T>
bool OutOfRange(OxCallSite site, const char* name, T value, T min, T max) {
  if (value >= min && value <= max) return false;
  OxLogger::m_logger->error("[{}][{}] {} out of range: {} (valid range: {} ~ {})", site.function,
                            site.line, name, value, min, max);
  return true;
}
