/*
 * Builds a camera module's parts and makes each reachable on an I2C bus through one shared
 * KeptController. The IMU exists only for the QBM kind. The loader port exists only when the
 * controller reports a loader address. Each part is wrapped in a KeptPort, so every transfer and
 * every bootstrap-loader mode change goes through the same KeptController::Run. That call pairs
 * the part's work with the store passed in.
 */
#include "virtual/i2c/I2cModule.h"

#include <cerrno>

namespace ox::virt {
namespace {

// A part of the module as its bus reaches it: each transfer on the state
// the module keeps.
class KeptPort : public I2cTarget {
 public:
  KeptPort(std::shared_ptr<KeptController> kept, std::shared_ptr<I2cTarget> part)
      : kept(std::move(kept)), part(std::move(part)) {}
  // Run answers in errno style, so the part's bool becomes 0 or -EREMOTEIO. Any nonzero result,
  // including one Run produces itself, makes the transfer unacknowledged.
  bool Transfer(std::vector<I2cMessage>& messages) override {
    return kept->Run([&] { return part->Transfer(messages) ? 0 : -EREMOTEIO; }) == 0;
  }

 private:
  std::shared_ptr<KeptController> kept;
  std::shared_ptr<I2cTarget> part;
};

}  // namespace

// Members initialise in declaration order: imu, then controller, which receives imu, then kept,
// which receives controller. Reordering the members would hand a null or unbuilt object on.
I2cModule::I2cModule(const ModuleSettings& settings, ModuleClock clock,
                     std::shared_ptr<DeviceStateStore> store)
    : imu(settings.kind == ModuleKind::QBM ? std::make_shared<Imu>(clock) : nullptr),
      controller(std::make_shared<ModuleMcu>(settings, clock, imu)),
      kept(std::make_shared<KeptController>(settings, controller, std::move(store))) {
  controller->SetIspTransferStuck(settings.faults.ispTransferStuck);
  // All ports share the one `kept`, so the controller, IMU and loader see a single kept state.
  controllerPort = std::make_shared<KeptPort>(kept, controller);
  if (imu) imuPort = std::make_shared<KeptPort>(kept, imu);
  // A zero loader address means the loader has no address of its own, and no port is made.
  if (controller->LoaderAddress()) {
    loaderPort = std::make_shared<KeptPort>(kept, std::make_shared<ModuleLoaderPort>(controller));
  }
}

int I2cModule::SetBslMode(uint8_t mode) {
  return kept->Run([&] {
    controller->SetBslMode(mode);
    return 0;
  });
}

int I2cModule::BslMode(uint8_t& mode) {
  return kept->Run([&] {
    mode = controller->BslMode();
    return 0;
  });
}

void I2cModule::AttachTo(I2cBus& bus, uint8_t address) {
  bus.Attach(address, controllerPort);
  if (imuPort) bus.Attach(Imu::kAddress, imuPort);
  if (loaderPort) bus.Attach(controller->LoaderAddress(), loaderPort);
}

}  // namespace ox::virt
