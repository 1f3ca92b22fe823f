/*
 * Reads the on-sensor profile of controller-based modules over I2C from the fixed register 0x4100
 * of the boot-data store, with no header lookup to place it. The flag read takes only the record's
 * first byte.
 */
#include "profiles/ZEPSOSPProfile.h"

#include <chrono>

#include "camera/OxOrvaneCamera.h"
#include "platform/Platform.h"

namespace {

constexpr uint16_t kProfileRegister = 0x4100;

}  // namespace

ZEPSOSPProfile::ZEPSOSPProfile(OxOrvaneCamera& camera, uint8_t storeAddress)
    : OSPProfile(camera, ox::profiles::OSPFamily::S), owner(&camera), storeAddress(storeAddress) {}

int ZEPSOSPProfile::ReadRecord(OxSensorProfile& record, OxCallSite site) {
  if (owner->GenericI2CRead(storeAddress, 2, kProfileRegister, OxSensorProfile::kSize,
                            record.bytes.data()) != 0) {
    OX_ERROR_AT(site, "Get profile from EEPROM fail");
    return -1;
  }
  CheckRecord(record, site, false);
  return 0;
}

int ZEPSOSPProfile::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  uint8_t byte = 0;
  if (owner->GenericI2CRead(storeAddress, 2, kProfileRegister, 1, &byte) != 0) {
    OX_ERROR("Check Profile Fail!");
    return -1;
  }
  // Each successful flag read is followed by a 100 ms pause before the flag is returned, so the
  // call always takes at least that long.
  ox::platform::Current().SleepFor(std::chrono::milliseconds(100));
  flag = static_cast<OX_OSP_PROFILE_FLAG>(byte);
  return 0;
}
