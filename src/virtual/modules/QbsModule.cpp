#include "virtual/modules/QbsModule.h"

namespace ox::virt {

QbsModule::QbsModule(const ModuleSettings& settings, ModuleClock clock)
    : settings(settings),
      bus(std::make_shared<I2cBus>()),
      imu(settings.kind == ModuleKind::QBM ? std::make_shared<Imu>(clock) : nullptr),
      controller(std::make_shared<ModuleController>(settings, clock, imu)),
      bridge(settings.bridgeFirmware, bus, *this) {
  bus->Attach(ModuleController::kAddress, controller);
  if (imu) bus->Attach(Imu::kAddress, imu);
}

}  // namespace ox::virt
