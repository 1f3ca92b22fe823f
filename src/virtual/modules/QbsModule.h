// A QBS or QBM camera module as a whole: the USB bridge with its extension
// unit, the I2C bus behind it, the module controller at 0x48 with the AP1302
// and the sensor behind it, and on QBM modules the IMU at 0x6A.
//
// The module plugs into the camera's capture nodes as their extension unit.
// Given a device-state store, it keeps its registers there between
// requests, so that what one process wrote is what the next one reads, and
// its microcontroller's flash beside it as a plain file ("<state>.flash"
// for "<state>.state"); a request whose effect cannot be kept there fails
// with EIO, as the transfer to a module that lost its power.
//
// Tests reach the parts to arm faults and to look at what the devices
// received: Bridge().Log() (every extension-unit request), Bus().Log()
// (every I2C transfer), Controller().Peek()/Word()/Profile()/IspRegister()
// (register contents); FindQbsModule() finds the module of a video node.
#pragma once

#include <linux/uvcvideo.h>

#include <memory>
#include <string>

#include "virtual/DeviceStateStore.h"
#include "virtual/UvcFormats.h"
#include "virtual/modules/I2cBus.h"
#include "virtual/modules/Imu.h"
#include "virtual/modules/KeptController.h"
#include "virtual/modules/ModuleMcu.h"
#include "virtual/modules/ModuleSettings.h"
#include "virtual/modules/StreamFormatWatch.h"
#include "virtual/modules/UvcBridge.h"
#include "virtual/modules/UvcModule.h"

namespace ox::virt {

class VirtualPlatform;

class QbsModule : public UvcModule {
 public:
  // `store` may be null (state in this object only); `formats` are the
  // capture node's (may be null): whenever their current format changes,
  // the bridge writes it to the controller (0x3100 to 0x3104).
  QbsModule(const ModuleSettings& settings, ModuleClock clock,
            std::shared_ptr<DeviceStateStore> store = nullptr,
            std::shared_ptr<UvcFormats> formats = nullptr);

  // UVCIOC_CTRL_QUERY on the camera's video node: 0 or a negative errno.
  int Query(uvc_xu_control_query& query) override;

  const ModuleSettings& Settings() const { return settings; }
  UvcBridge& Bridge() override { return bridge; }
  I2cBus& Bus() override { return *bus; }
  ModuleMcu& Controller() { return *controller; }
  // Null on QBS modules.
  Imu* InertialUnit() { return imu.get(); }

  void ResetCamera() override { controller->PowerUp(); }
  void HoldIspInReset(bool held) override { controller->HoldIspInReset(held); }
  void SetProfileFlag(uint8_t flag) override { controller->SetProfileFlag(flag); }
  uint8_t BslMode() const override { return controller->BslMode(); }
  void SetBslMode(uint8_t mode) override { controller->SetBslMode(mode); }

 private:
  void FollowStreamFormat();

  ModuleSettings settings;
  StreamFormatWatch formats;
  std::shared_ptr<I2cBus> bus;
  std::shared_ptr<Imu> imu;
  std::shared_ptr<ModuleMcu> controller;
  UvcBridge bridge;
  KeptController kept;
};

// The module behind the capture node at `path` ("/dev/video2"), or null.
std::shared_ptr<QbsModule> FindQbsModule(VirtualPlatform& board, const std::string& path);

}  // namespace ox::virt
