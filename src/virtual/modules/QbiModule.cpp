/*
 * Assembles a QBI camera module and carries each extension-unit request through it. The
 * constructor builds the I2C bus, an EEPROM seeded with a factory image, the ISP that boots from
 * that EEPROM, and the bridge, then attaches the ISP and both EEPROM halves to the bus and arms
 * the configured faults. Each query first pushes any changed capture format into the ISP, then
 * runs the bridge request through `kept`, whose callbacks encode the ISP snapshot as QbiState text
 * and restore it. The power-up snapshot taken at the end of construction is what a restore falls
 * back to.
 */
#include "virtual/modules/QbiModule.h"

#include "virtual/UvcVideoNode.h"
#include "virtual/VirtualPlatform.h"
#include "virtual/modules/BootDataHeader.h"
#include "virtual/modules/FlashFile.h"
#include "virtual/modules/QbiState.h"

namespace ox::virt {
namespace {

// The EEPROM as it leaves the factory: the boot-data header the settings
// describe at offset 0, the rest erased.
std::vector<uint8_t> FactoryEeprom(const ModuleSettings& settings) {
  // Every byte starts at 0xFF, the erased value, so only the header's own length at offset 0 ends
  // up programmed.
  std::vector<uint8_t> contents(BootEeprom::kSize, 0xFF);
  const std::vector<uint8_t> header = BuildBootDataHeader(settings.header, settings.sensor.fuseId);
  // The header must not be longer than BootEeprom::kSize, because std::copy does no bounds check.
  std::copy(header.begin(), header.end(), contents.begin());
  return contents;
}

}  // namespace

// Members are built in declaration order, which the initializers rely on: `eeprom` exists before
// `isp` takes a reference to it, and `isp` before `kept`'s callbacks use it. With no store, the
// EEPROM gets an empty path.
QbiModule::QbiModule(const ModuleSettings& settings, ModuleClock clock,
                     std::shared_ptr<DeviceStateStore> store, std::shared_ptr<UvcFormats> formats)
    : settings(settings),
      formats(std::move(formats)),
      bus(std::make_shared<I2cBus>()),
      eeprom(std::make_shared<BootEeprom>(
          store ? FileBesideState(store->FilePath(), ".eeprom") : "", FactoryEeprom(settings))),
      isp(std::make_shared<QbiIsp>(settings.sensor, *eeprom, std::move(clock))),
      bridge(settings.bridgeFirmware, bus, *this, BridgeFamily::Qbi),
      kept(store, {[this] { return EncodeQbiState(isp->Snapshot()); },
                   [this, store](const std::string& text, bool powerUp) {
                     QbiIspState state;
                     std::string reason;
                     // The text is decoded only for a non-power-up restore. Text that fails to
                     // decode is reported to the store and replaced by the power-up state rather
                     // than a partly filled one.
                     if (!powerUp && !DecodeQbiState(text, state, reason)) {
                       store->ReportCorrupt(reason);
                       powerUp = true;
                     }
                     isp->Restore(powerUp ? powerUpState : state);
                   },
                   // What the EEPROM file did not take is lost, as on a
                   // part that lost its power mid-write.
                   [this] { return !eeprom->TakeStorageFailure(); }}) {
  bus->Attach(QbiIsp::kAddress, isp);
  bus->Attach(kEepromAddress, eeprom->Half(0));
  bus->Attach(kEepromAddress + 1, eeprom->Half(1));
  const ModuleFaults& faults = settings.faults;
  ArmBridgeFaults(faults, bridge, *bus);
  if (faults.eepromRefusedPage) eeprom->RefusePage(*faults.eepromRefusedPage);
  isp->SetTransferStuck(faults.ispTransferStuck);
  // The format is applied before the snapshot so that the power-up state already holds the ISP's
  // format registers.
  FollowStreamFormat();
  // This is taken last, after the faults and the format are set, so a fallback restore returns the
  // registers as this constructor left them.
  powerUpState = isp->Snapshot();
  kept.MarkPowerUp();
}

void QbiModule::FollowStreamFormat() {
  BridgeFormat format;
  // The ISP is written only when the watch reports a change, not on every query.
  if (formats.Changed(format)) isp->SetStreamFormat(format.width, format.height, format.code);
}

int QbiModule::Query(uvc_xu_control_query& query) {
  FollowStreamFormat();
  return kept.Run([&] { return bridge.Query(query); });
}

// Null when nothing at `path` is a capture node, or when its extension is not a QbiModule.
std::shared_ptr<QbiModule> FindQbiModule(VirtualPlatform& board, const std::string& path) {
  auto node = std::dynamic_pointer_cast<UvcCaptureNode>(board.DeviceAt(path));
  return node ? std::dynamic_pointer_cast<QbiModule>(node->Extension()) : nullptr;
}

}  // namespace ox::virt
