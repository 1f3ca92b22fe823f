// A QBI camera module as a whole: the USB bridge with its extension unit,
// the I2C bus behind it with the AP1302 at 0x3D and the 128 KiB boot-data
// EEPROM at 0x54 and 0x55, and the image sensor behind the ISP.
//
// The module plugs into the camera's capture node as its extension unit.
// Besides the bridge's common selectors it answers selector 5, one native
// AP1302 register access per request, which the bridge carries out on its
// I2C bus at 0x3D. Given a device-state store, it keeps the ISP's and the
// sensor's registers there between requests, and the EEPROM beside it as a
// plain file ("<state>.eeprom" for "<state>.state"); a request whose effect
// cannot be kept fails with EIO.
//
// Tests reach the parts to arm faults and to look at what the devices
// received: Bridge().Log(), Bus().Log(), Isp().Peek(), Eeprom().Contents();
// FindQbiModule() finds the module of a video node.
#pragma once

#include <linux/uvcvideo.h>

#include <memory>
#include <string>

#include "virtual/DeviceStateStore.h"
#include "virtual/modules/BootEeprom.h"
#include "virtual/modules/I2cBus.h"
#include "virtual/modules/KeptState.h"
#include "virtual/modules/ModuleSettings.h"
#include "virtual/modules/QbiIsp.h"
#include "virtual/modules/StreamFormatWatch.h"
#include "virtual/modules/UvcBridge.h"
#include "virtual/modules/UvcModule.h"

namespace ox::virt {

class VirtualPlatform;

class QbiModule : public UvcModule {
 public:
  static constexpr uint8_t kEepromAddress = 0x54;  // and 0x55 for the upper half

  // `store` may be null (state in this object only); `formats` are the
  // capture node's (may be null): the ISP's format registers follow them.
  QbiModule(const ModuleSettings& settings, ModuleClock clock,
            std::shared_ptr<DeviceStateStore> store = nullptr,
            std::shared_ptr<UvcFormats> formats = nullptr);

  int Query(uvc_xu_control_query& query) override;

  const ModuleSettings& Settings() const { return settings; }
  UvcBridge& Bridge() override { return bridge; }
  I2cBus& Bus() override { return *bus; }
  QbiIsp& Isp() { return *isp; }
  BootEeprom& Eeprom() { return *eeprom; }

  void ResetCamera() override { isp->PowerUp(); }
  void HoldIspInReset(bool held) override { isp->HoldInReset(held); }

 private:
  void FollowStreamFormat();

  ModuleSettings settings;
  StreamFormatWatch formats;
  std::shared_ptr<I2cBus> bus;
  std::shared_ptr<BootEeprom> eeprom;
  std::shared_ptr<QbiIsp> isp;
  UvcBridge bridge;
  QbiIspState powerUpState;
  KeptState kept;
};

// The module behind the capture node at `path` ("/dev/video4"), or null.
std::shared_ptr<QbiModule> FindQbiModule(VirtualPlatform& board, const std::string& path);

}  // namespace ox::virt
