// upgrade-usb and program-mode: the USB bridge's firmware. program-mode
// sends a maker camera into its USB boot mode (its bridge leaves the bus and
// comes back as its boot device); upgrade-usb then programs that boot
// device: an FX20 from a combined image or Intel HEX file, an FX3 from a
// "CY" image into RAM, the I2C EEPROM or the SPI flash.
#include <orvanesdk/OrvaneSDK.h>

#include <map>
#include <memory>
#include <string>

#include "Cli.h"
#include "Items.h"
#include "Output.h"
#include "ProgressDisplay.h"

namespace oxcam {
namespace {

const std::map<std::string, OX_FX3_FW_TARGET> kTargets = {
    {"ram", OX_FX3_FW_TARGET_RAM}, {"i2c", OX_FX3_FW_TARGET_I2C}, {"spi", OX_FX3_FW_TARGET_SPI}};

void UpgradeUsb(const std::string& target, const std::string& file) {
  RequireReadableFile(file);
  int result = 0;
  {
    ProgressDisplay display;
    result = OxUpgradeUSBFirmware(kTargets.at(target), file, [&display](int p) { display(p); });
  }
  if (result != 0) {
    throw CommandError{kFailure, "cannot upgrade the USB bridge from " + file + " (error " +
                                     std::to_string(result) + ")"};
  }
  if (JsonOutput()) {
    Show({JsonItem("file", file), JsonItem("upgraded", true)});
  } else {
    Print("Upgraded the USB bridge from %s\n", file.c_str());
  }
}

void ProgramMode(const std::string& selector) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  const int result = OxGotoUSBProgramMode(camera.handle());
  if (result != 0) {
    throw CommandError{kFailure, "cannot send " + camera.path() +
                                     " into its USB boot mode (error " + std::to_string(result) +
                                     ")"};
  }
  if (JsonOutput()) {
    Show({JsonItem("path", camera.path()), JsonItem("program_mode", true)});
  } else {
    Print("%s is in its USB boot mode\n", camera.path().c_str());
  }
}

}  // namespace

void AddUsbFirmwareCommands(CLI::App& app) {
  auto* upgrade = app.add_subcommand(
      "upgrade-usb",
      "Program the USB bridge in its boot mode: FX3 or FX20 firmware, chosen by the file");
  auto target = std::make_shared<std::string>("ram");
  auto file = std::make_shared<std::string>();
  upgrade
      ->add_option("--target", *target, "Where FX3 firmware goes: ram, i2c or spi (FX20: ignored)")
      ->check(CLI::IsMember({"ram", "i2c", "spi"}))
      ->capture_default_str();
  upgrade->add_option("file", *file, "FX3 image, FX20 combined image or Intel HEX file")
      ->required();
  upgrade->callback([target, file] { UpgradeUsb(*target, *file); });

  auto* programMode = app.add_subcommand(
      "program-mode", "Send a maker camera into its USB boot mode for upgrade-usb");
  programMode->callback([camera = AddCameraArgument(*programMode)] { ProgramMode(*camera); });
}

}  // namespace oxcam
