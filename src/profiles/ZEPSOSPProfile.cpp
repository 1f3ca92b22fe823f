#include "profiles/ZEPSOSPProfile.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "platform/Platform.h"
#include "profiles/OSPProfileJson.h"

namespace {

constexpr uint16_t kProfileRegister = 0x4100;

}  // namespace

ZEPSOSPProfile::ZEPSOSPProfile(OxOrvaneCamera& camera, uint8_t storeAddress)
    : OSPProfile(camera), owner(&camera), storeAddress(storeAddress) {}

int ZEPSOSPProfile::ReadRecord(OxSensorProfile& record, OxCallSite site) {
  if (owner->GenericI2CRead(storeAddress, 2, kProfileRegister, OxSensorProfile::kSize,
                            record.bytes.data()) != 0) {
    OX_ERROR_AT(site, "Get profile from EEPROM fail");
    return -1;
  }
  CheckRecord(record, site, false);
  return 0;
}

int ZEPSOSPProfile::GetOSPProfilePrivate(std::unique_ptr<OxSensorProfile>& profile) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  auto record = std::make_unique<OxSensorProfile>();
  if (ReadRecord(*record, OX_CALL_SITE) != 0) return -1;
  profile = std::move(record);
  return 0;
}

// A record that cannot be read is a failure: converting the zeroed record
// instead would hand out a profile the module does not hold.
int ZEPSOSPProfile::GetOSPProfileConfig(std::string& text) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  if (owner->Info().interfaceType == OX_CAMERA_INTERFACE_MIPI && !formatsProbed) {
    formatsProbed = true;
    std::vector<OxFormat> formats;
    owner->GetFormatList(formats);
    yuy2Naming = std::any_of(formats.begin(), formats.end(), [](const OxFormat& format) {
      return format.format == OX_IMAGE_FORMAT_YUY2;
    });
  }
  OxSensorProfile record;
  if (ReadRecord(record, OX_CALL_SITE) != 0) return -1;
  text = ox::profiles::OSPProfileJson(ox::formats::ReadSensorProfile(record),
                                      ox::profiles::OSPFamily::S, yuy2Naming);
  return 0;
}

int ZEPSOSPProfile::GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  uint8_t byte = 0;
  if (owner->GenericI2CRead(storeAddress, 2, kProfileRegister, 1, &byte) != 0) {
    OX_ERROR("Check Profile Fail!");
    return -1;
  }
  ox::platform::Current().SleepFor(std::chrono::milliseconds(100));
  flag = static_cast<OX_OSP_PROFILE_FLAG>(byte);
  return 0;
}
