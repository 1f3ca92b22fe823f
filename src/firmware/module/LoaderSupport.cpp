/*
 * Small helpers the loaders share: a wait routed through the platform, a section's display name
 * and an inclusive range check.
 */
#include "firmware/module/LoaderSupport.h"

#include "platform/Platform.h"

namespace ox::firmware {

void LoaderWait(std::chrono::nanoseconds duration) {
  platform::Current().SleepFor(duration);
}

const char* SectionName(OX_FLASH_FW_TYPE type) {
  return type == OX_FLASH_FW_TYPE_CALIBRATION ? "calibration" : "product information";
}

bool InsideRange(uint64_t address, uint64_t length, uint64_t first, uint64_t last) {
  // The last byte is address + length - 1, so 0x100 with length 0x10 must end by 0x10F.
  return length == 0 || (address >= first && address + length - 1 <= last);
}

}  // namespace ox::firmware
