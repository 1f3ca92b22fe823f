// A QBS or QBM camera module as a whole: the USB bridge with its extension
// unit, the I2C bus behind it, the module controller at 0x48 with the AP1302
// and the sensor behind it, and on QBM modules the IMU at 0x6A.
//
// Tests reach the parts to arm faults and to look at what the devices
// received: Bridge().Log() (every extension-unit request), Bus().Log()
// (every I2C transfer), Controller().Peek()/Word()/Profile()/IspRegister()
// (register contents).
#pragma once

#include <linux/uvcvideo.h>

#include <memory>

#include "virtual/modules/I2cBus.h"
#include "virtual/modules/Imu.h"
#include "virtual/modules/ModuleController.h"
#include "virtual/modules/ModuleSettings.h"
#include "virtual/modules/UvcBridge.h"

namespace ox::virt {

class QbsModule : public BridgeModule {
 public:
  QbsModule(const ModuleSettings& settings, ModuleClock clock);

  // UVCIOC_CTRL_QUERY on the camera's video node: 0 or a negative errno.
  int ExtensionUnitQuery(uvc_xu_control_query& query) { return bridge.Query(query); }

  const ModuleSettings& Settings() const { return settings; }
  UvcBridge& Bridge() { return bridge; }
  I2cBus& Bus() { return *bus; }
  ModuleController& Controller() { return *controller; }
  // Null on QBS modules.
  Imu* InertialUnit() { return imu.get(); }

  void ResetCamera() override { controller->PowerUp(); }
  void HoldIspInReset(bool held) override { controller->HoldIspInReset(held); }
  void SetProfileFlag(uint8_t flag) override { controller->SetProfileFlag(flag); }
  uint8_t BslMode() const override { return controller->BslMode(); }
  void SetBslMode(uint8_t mode) override { controller->SetBslMode(mode); }

 private:
  ModuleSettings settings;
  std::shared_ptr<I2cBus> bus;
  std::shared_ptr<Imu> imu;
  std::shared_ptr<ModuleController> controller;
  UvcBridge bridge;
};

}  // namespace ox::virt
