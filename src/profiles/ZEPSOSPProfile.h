// The on-sensor profile of the modules with the maker's controller (QBS,
// QBM, ZEPS, ZEPM): the 80-byte record at 0x4100 of the boot-data store,
// whose first byte is the profile flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "profiles/OSPProfile.h"

class ZEPSOSPProfile : public OSPProfile {
 public:
  // `storeAddress`: the 7-bit address of the boot-data store.
  ZEPSOSPProfile(OxOrvaneCamera& camera, uint8_t storeAddress);

  int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;

 private:
  int ReadRecord(OxSensorProfile& record, OxCallSite site) override;

  OxOrvaneCamera* owner;
  uint8_t storeAddress;
};
