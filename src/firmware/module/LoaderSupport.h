// What the module loaders of both parts share: their waits, the names
// their messages give sections, and the range checks of their plans.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <chrono>
#include <cstdint>

namespace ox::firmware {

// Every loader wait goes through the platform, so that on the virtual
// board it passes in board time.
void LoaderWait(std::chrono::nanoseconds duration);

// "calibration" or "product information".
const char* SectionName(OX_FLASH_FW_TYPE type);

// Whether `length` bytes from `address` lie within `first` to `last`
// (both included); nothing lies anywhere.
bool InsideRange(uint64_t address, uint64_t length, uint64_t first, uint64_t last);

}  // namespace ox::firmware
