// The on-sensor profile of QBI cameras: the 80-byte record right after the
// boot-data content in the boot-data EEPROM, where the version-3 header's
// content offset and length say; its first byte is the profile flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camera/module/BootdataEeprom.h"
#include "profiles/OSPProfile.h"

class ZEPIOSPProfile : public OSPProfile {
 public:
  // `storeAddress`: the 7-bit address of the EEPROM's lower half.
  ZEPIOSPProfile(OxOrvaneCamera& camera, uint8_t storeAddress);

  int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;

 private:
  // The record's offset in the EEPROM, from the stored header; -1 (logged
  // under `site`) when the header cannot be read or places the record
  // outside the EEPROM.
  int Locate(uint32_t& offset, OxCallSite site);
  int ReadRecord(OxSensorProfile& record, OxCallSite site) override;

  OxOrvaneCamera* owner;
  BootdataEeprom store;
};
