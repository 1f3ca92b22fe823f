// The module microcontroller of QBS/QBM and ZEPS/ZEPM cameras, beyond its
// sensor registers: firmware version and kind (TI or NXP part), the sensor
// check that names the product, the lens intrinsics, and everything written
// to its flash through the part's ROM loader (a firmware upgrade from a
// family-S image, the calibration and product-information sections). One
// lives in each such camera, which forwards its methods of the same names.
//
// Every access goes through the camera's register transport, so the same
// code serves a USB camera's tunnel and a MIPI module's I2C bus.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "camera/module/ModuleController.h"
#include "firmware/module/ModuleImage.h"
#include "firmware/module/nxp/OxZEPSNXPFirmwareUpgrade.h"
#include "firmware/module/ti/OxZEPSTIFirmwareUpgrade.h"

class OxOrvaneCamera;

class OxZEPSFirmwareUpgrade {
 public:
  // Result of an upgrade whose image cannot be used.
  static constexpr int kUnusableImage = -2;

  OxZEPSFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave);
  ~OxZEPSFirmwareUpgrade();

  // The part the module reports (0x3020); -1 when it cannot be read.
  int GetMCUType(OX_MCU_TYPE& type);
  // "24.05.01.03" from 0x3000. A failed read gives -1 and "00.00.00.00",
  // which no version gate takes for a real version.
  int GetZEPSFirmwareVersion(std::string& version);
  int CheckProduct(std::string& product, std::string& color);
  int GetIntrinsics(OxIntrinsics& intrinsics);
  int WriteIntrinsics(const OxIntrinsics& intrinsics);
  int WriteIntrinsicsFromBinary(const std::string& path);
  int FlashProductInfo(const std::string& path);
  // Erases a section of the image of the last flash operation, in the
  // loader of that operation.
  int CleanSensorFW(OX_FLASH_FW_TYPE type);
  // Upgrades the module from the family-S image at `path`; `progress` may
  // be empty.
  int UpgradeSensorFW(const std::string& path, std::function<void(int)> progress);

 private:
  // Learns the part once; -1 (logged) when it cannot.
  int Identify();
  // Loads the image and checks that it suits the module, for a section
  // flash; -1 (logged) otherwise.
  int LoadSectionImage(const std::string& path, OX_FLASH_FW_TYPE type);
  // Runs the loader of the module's part over the loaded image's `type`
  // section.
  int FlashSection(OX_FLASH_FW_TYPE type);
  OxZEPSTIFirmwareUpgrade& NewTiLoader();
  OxZEPSNXPFirmwareUpgrade& NewNxpLoader();
  // Whether the module runs no firmware (version 00.00.00.00).
  bool RunsNoFirmware();
  void LogImage() const;
  // Erases `type` in the loader of the last flash operation, entering it
  // and leaving it again.
  int CleanInTiLoader(OX_FLASH_FW_TYPE type);
  int CleanInNxpLoader(OX_FLASH_FW_TYPE type);

  OxOrvaneCamera& camera;
  uint8_t slave;
  ModuleController registers;
  int32_t loaderState = kLoaderStartApplication;
  OX_MCU_TYPE mcuType = OX_MCU_TYPE_UNKNOWN;
  ox::firmware::ModuleImage image;
  std::unique_ptr<OxZEPSTIFirmwareUpgrade> tiLoader;
  std::unique_ptr<OxZEPSNXPFirmwareUpgrade> nxpLoader;
};
