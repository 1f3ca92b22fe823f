// A maker's camera module on a MIPI board's I2C bus: the module controller
// (with the ISP and sensor behind it, and on QBM hardware the IMU at 0x6A)
// reached directly by the board's adapter rather than through a USB
// bridge. Given a device-state store, its registers live there between
// transfers and its flash beside it, as for a module behind a bridge, so
// that what one process wrote is what the next one reads.
#pragma once

#include <memory>
#include <vector>

#include "virtual/DeviceStateStore.h"
#include "virtual/modules/I2cBus.h"
#include "virtual/modules/Imu.h"
#include "virtual/modules/KeptController.h"
#include "virtual/modules/ModuleMcu.h"
#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

class I2cModule {
 public:
  // `store` may be null (state in this object only).
  I2cModule(const ModuleSettings& settings, ModuleClock clock,
            std::shared_ptr<DeviceStateStore> store);

  // Attaches the controller at `address` (the IMU and a ROM loader with an
  // address of their own at theirs). Each
  // transfer runs on the module's kept state; one whose effect cannot be
  // kept is not acknowledged. The bus keeps the module's parts alive.
  void AttachTo(I2cBus& bus, uint8_t address);

  ModuleMcu& Controller() { return *controller; }
  // The controller's bootstrap-loader mode, as the module's driver drives
  // it (a line of the module, not a register), on the kept state: 0, or
  // -EIO when the state cannot be kept.
  int SetBslMode(uint8_t mode);
  int BslMode(uint8_t& mode);
  // Null on QBS hardware.
  Imu* InertialUnit() { return imu.get(); }

 private:
  std::shared_ptr<Imu> imu;
  std::shared_ptr<ModuleMcu> controller;
  std::shared_ptr<KeptController> kept;
  std::shared_ptr<I2cTarget> controllerPort;
  std::shared_ptr<I2cTarget> imuPort;     // null on QBS hardware
  std::shared_ptr<I2cTarget> loaderPort;  // null unless the loader has an address of its own
};

}  // namespace ox::virt
