// A ZEPS module reached over I2C alone, to upgrade its firmware where no
// capture pipeline found it: the maker's MIPI camera on the module's bus
// and address, whose only additions are the loader-mode switch. The mode
// is the module driver's private control on its sensor sub-device; where
// that control cannot be set (no sub-device, a driver without it), a hook
// command the caller supplies is run through the platform's shell to put
// the microcontroller into its loader by other means (a boot pin on a GPIO,
// a power cycle). The hook finds the module's bus in I2C_BUS.
//
// Neither accessor reports a failure: the loaders check by themselves
// whether the loader answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camera/OxOrvaneMIPICamera.h"

class OxZEPSI2CUpgradeCamera : public OxOrvaneMIPICamera {
 public:
  OxZEPSI2CUpgradeCamera(cameraInfo info, uint8_t address, const std::string& hookCommand);
  ~OxZEPSI2CUpgradeCamera() override;

  // The creator installs the control transport; without one nothing
  // reaches the module.
  void InstallControl(std::shared_ptr<CameraControl> transport);
  bool HasControl() const { return control != nullptr; }

  // The driver's loader mode; 0 when it cannot be read.
  int GetBSLMode(uint8_t& mode) override;
  // Sets the driver's loader mode; entering it runs the hook when the
  // driver cannot.
  int SetBSLMode(uint8_t mode) override;

 private:
  bool SubdevUsable() const;
  // Runs the hook with I2C_BUS set and logs how it ended.
  void RunBSLHookCommand();

  std::string bslHookCommand;
  uint8_t bslHookBus;
};
