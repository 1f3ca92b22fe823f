/*
 * Holds the parts of the on-sensor profile that both families share. Each public call first checks
 * that the boot-data header is version 3 or later, then either reads the record through the
 * family's ReadRecord or writes the flag. A record can come back raw or as its JSON document. The
 * flag is sent through the UVC bridge or by a read-modify-write of a register over I2C, and the
 * camera's interface type picks which. NamesYuy2 keeps its answer in two fields, so the format
 * list is asked at most once per object.
 */
#include "profiles/OSPProfile.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "camera/OxOrvaneUVCCamera.h"
#include "platform/Platform.h"

namespace {

constexpr uint16_t kProfileFlagRegister = 0x3178;
constexpr uint8_t kFirstProfileHeader = 3;

}  // namespace

bool OSPProfile::HeaderAllowsProfile(OxCallSite site) {
  uint8_t version = 0;
  // The version is compared only after a successful read, so a failed read is refused whatever it
  // left in version.
  if (camera->GetHeaderVersion(version) == 0 && version >= kFirstProfileHeader) return true;
  OX_ERROR_AT(site, "OSP profile only support header v3 or higher.");
  return false;
}

// Returns nothing, so neither warning can make a read fail.
void OSPProfile::CheckRecord(const OxSensorProfile& record, OxCallSite site, bool spaced) {
  const uint16_t computed = ox::formats::SensorProfileChecksum(record);
  const uint16_t stored = ox::formats::ReadSensorProfile(record).storedChecksum;
  if (computed != stored) {
    // The two families word the warning differently; tools match both.
    if (spaced) {
      OX_LOG_PLAIN(::spdlog::level::warn,
                   "[{}] [{}] profile checksum mismatch, [0x{:04X} <-> 0x{:04X}", site.function,
                   site.line, computed, stored);
    } else {
      OX_WARN_AT(site, "Profile checksum mismatch, [0x{:04X}] <-> [0x{:04X}]", computed, stored);
    }
  }
  // An all-0xFF record is reported even when its checksum matched.
  if (std::all_of(record.bytes.begin(), record.bytes.end(), [](uint8_t b) { return b == 0xFF; })) {
    OX_WARN_AT(site, "The profile store is erased: no profile was ever saved");
  }
}

bool OSPProfile::NamesYuy2() {
  // Only MIPI cameras probe, so on other interfaces yuy2Naming stays false and the name is UYVY.
  // formatsProbed is set before the list is asked, so a failed or empty list is not asked again.
  if (camera->Info().interfaceType == OX_CAMERA_INTERFACE_MIPI && !formatsProbed) {
    formatsProbed = true;
    std::vector<OxFormat> formats;
    camera->GetFormatList(formats);
    yuy2Naming = std::any_of(formats.begin(), formats.end(), [](const OxFormat& format) {
      return format.format == OX_IMAGE_FORMAT_YUY2;
    });
  }
  return yuy2Naming;
}

int OSPProfile::GetOSPProfilePrivate(std::unique_ptr<OxSensorProfile>& profile) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  // The record is built aside and moved into profile only on success, so a failure leaves the
  // caller's pointer as it was.
  auto record = std::make_unique<OxSensorProfile>();
  if (ReadRecord(*record, OX_CALL_SITE) != 0) return -1;
  profile = std::move(record);
  return 0;
}

int OSPProfile::GetOSPProfileConfig(std::string& text) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  const bool yuy2 = NamesYuy2();
  OxSensorProfile record;
  if (ReadRecord(record, OX_CALL_SITE) != 0) return -1;
  text = ox::profiles::OSPProfileJson(ox::formats::ReadSensorProfile(record), family, yuy2);
  return 0;
}

int OSPProfile::SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) {
  if (!HeaderAllowsProfile(OX_CALL_SITE)) return -1;
  return camera->Info().interfaceType == OX_CAMERA_INTERFACE_MIPI ? SetOSPProfileFlagMIPI(flag)
                                                                  : SetOSPProfileFlagUVC(flag);
}

int OSPProfile::SetOSPProfileFlagUVC(OX_OSP_PROFILE_FLAG flag) {
  auto* usb = dynamic_cast<OxOrvaneUVCCamera*>(camera);
  if (!usb || usb->SendProfileFlag(static_cast<uint8_t>(flag)) != 0) {
    OX_ERROR("Set OSP profile flag failed.");
    return -1;
  }
  ox::platform::Current().SleepFor(std::chrono::milliseconds(100));
  return 0;
}

// The flag is the high byte of 0x3178; its low byte is kept.
int OSPProfile::SetOSPProfileFlagMIPI(OX_OSP_PROFILE_FLAG flag) {
  const uint8_t address = camera->Info().i2cAddress;
  std::array<uint8_t, 2> word{};
  if (camera->GenericI2CRead(address, 2, kProfileFlagRegister, 2, word.data()) != 0) {
    OX_ERROR("Check Profile Fail!");
    return -1;
  }
  // Only the first byte of the word is replaced, so the second byte written back is the one just
  // read.
  word[0] = static_cast<uint8_t>(flag);
  if (camera->GenericI2CWrite(address, 2, kProfileFlagRegister, 2, word.data()) != 0) {
    OX_ERROR("Set Profile Fail!");
    return -1;
  }
  ox::platform::Current().SleepFor(std::chrono::milliseconds(50));
  // The readback is only logged; it is not compared with flag, and 0 is returned either way.
  if (camera->GenericI2CRead(address, 2, kProfileFlagRegister, 2, word.data()) != 0) {
    OX_ERROR("Readback Profile Fail!");
    return -1;
  }
  OX_DEBUG("readback 0x3178:0x{:02x}{:02x}", word[0], word[1]);
  return 0;
}
