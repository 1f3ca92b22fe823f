/*
 * Assembles a QBS or QBM module around its controller. The constructor builds the bus, an IMU only
 * for QBM, the controller (which receives the IMU or null), the bridge, and the KeptController
 * that keeps the controller's state in the store. It then attaches the devices to the bus and arms
 * the faults. Each query syncs the stream format and then runs the bridge request through `kept`.
 */
#include "virtual/modules/QbsModule.h"

#include "virtual/UvcVideoNode.h"
#include "virtual/VirtualPlatform.h"

namespace ox::virt {
QbsModule::QbsModule(const ModuleSettings& settings, ModuleClock clock,
                     std::shared_ptr<DeviceStateStore> store, std::shared_ptr<UvcFormats> formats)
    : settings(settings),
      formats(std::move(formats)),
      bus(std::make_shared<I2cBus>()),
      imu(settings.kind == ModuleKind::QBM ? std::make_shared<Imu>(clock) : nullptr),
      controller(std::make_shared<ModuleMcu>(settings, clock, imu)),
      bridge(settings.bridgeFirmware, bus, *this),
      kept(settings, controller, std::move(store)) {
  bus->Attach(ModuleMcu::kAddress, controller);
  // A zero loader address means there is no loader port, so nothing is attached for it.
  if (const uint8_t loader = controller->LoaderAddress()) {
    bus->Attach(loader, std::make_shared<ModuleLoaderPort>(controller));
  }
  if (imu) bus->Attach(Imu::kAddress, imu);
  const ModuleFaults& faults = settings.faults;
  ArmBridgeFaults(faults, bridge, *bus);
  controller->SetIspTransferStuck(faults.ispTransferStuck);
  FollowStreamFormat();
  // This is marked after the faults and the initial format are in place.
  kept.MarkPowerUp();
}

void QbsModule::FollowStreamFormat() {
  BridgeFormat format;
  if (formats.Changed(format))
    controller->SetStreamFormat(format.width, format.height, format.code);
}

int QbsModule::Query(uvc_xu_control_query& query) {
  // The format is followed before the request, so the controller's format registers are current
  // when the bridge reads them.
  FollowStreamFormat();
  return kept.Run([&] { return bridge.Query(query); });
}

std::shared_ptr<QbsModule> FindQbsModule(VirtualPlatform& board, const std::string& path) {
  auto node = std::dynamic_pointer_cast<UvcCaptureNode>(board.DeviceAt(path));
  return node ? std::dynamic_pointer_cast<QbsModule>(node->Extension()) : nullptr;
}

}  // namespace ox::virt
