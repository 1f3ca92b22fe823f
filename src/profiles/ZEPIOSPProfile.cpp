/*
 * Finds and reads the QBI on-sensor profile. Locate derives the record's EEPROM offset from the
 * stored version-3 header. ReadRecord and GetOSPProfileFlag then read either the whole record or
 * only its first byte from that offset through the boot-data store. Nothing is cached, so every
 * call reads the header again.
 */
#include "profiles/ZEPIOSPProfile.h"

#include <cstddef>
#include <utility>

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"
#include "formats/BootdataHeader.h"

ZEPIOSPProfile::ZEPIOSPProfile(OxOrvaneCamera& camera, uint8_t storeAddress)
    : OSPProfile(camera, ox::profiles::OSPFamily::I), owner(&camera), store(camera, storeAddress) {}

int ZEPIOSPProfile::Locate(uint32_t& offset, OxCallSite site) {
  auto header = std::make_unique<OxHeaderV3>();
  if (owner->GetBootdataHeaderV3(header) != 0) {
    OX_ERROR_AT(site, "Get bootdata header fail");
    return -1;
  }
  const uint8_t* bytes = ox::formats::BytesOf(*header).data();
  // The sum is taken in 64 bits so that a 16-bit offset plus a 32-bit length cannot wrap. For
  // example, offset 0x0080 with length 0x0500 puts the record at 0x0580.
  const uint64_t at = uint64_t{ox::LoadLittle16(bytes + offsetof(OxHeaderV3, ContentOffset))} +
                      ox::LoadLittle32(bytes + offsetof(OxHeaderV3, ContentLength));
  // An erased header (all 0xFF) would place it far past the EEPROM.
  if (!BootdataEeprom::Holds(at, OxSensorProfile::kSize)) {
    OX_ERROR_AT(site, "Profile at 0x{:X} lies outside the {}-byte boot-data EEPROM", at,
                BootdataEeprom::kSize);
    return -1;
  }
  offset = static_cast<uint32_t>(at);
  return 0;
}

int ZEPIOSPProfile::ReadRecord(OxSensorProfile& record, OxCallSite site) {
  uint32_t offset = 0;
  if (Locate(offset, site) != 0) return -1;
  if (store.Read(offset, OxSensorProfile::kSize, record.bytes.data()) != 0) {
    OX_ERROR_AT(site, "Get profile check Failed");
    return -1;
  }
  CheckRecord(record, site, true);
  return 0;
}

int ZEPIOSPProfile::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  uint32_t offset = 0;
  if (Locate(offset, OX_CALL_SITE) != 0) return -1;
  uint8_t byte = 0;
  if (store.Read(offset, 1, &byte) != 0) {
    OX_ERROR("Check Profile Fail!");
    return -1;
  }
  // The raw byte is cast to the flag enum without checking its value.
  flag = static_cast<OX_OSP_PROFILE_FLAG>(byte);
  return 0;
}
