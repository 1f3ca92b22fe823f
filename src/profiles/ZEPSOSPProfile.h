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

  int GetOSPProfilePrivate(std::unique_ptr<OxSensorProfile>& profile) override;
  // On a MIPI camera whose capture delivers YUY2, YUV 4:2:2 is named so.
  int GetOSPProfileConfig(std::string& text) override;
  int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;

 private:
  // The record, with no gate in front: 0 or -1.
  int ReadRecord(OxSensorProfile& record, OxCallSite site);

  OxOrvaneCamera* owner;
  uint8_t storeAddress;
  bool yuy2Naming = false;
  bool formatsProbed = false;
};
