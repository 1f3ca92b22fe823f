// What the module microcontroller's ROM loader writes to its flash: a
// firmware upgrade, the calibration and product-information sections.
#include "firmware/module/OxZEPSFirmwareUpgrade.h"

#include <algorithm>
#include <array>
#include <utility>

#include "camera/OxOrvaneCamera.h"
#include "formats/Intrinsics.h"
#include "log/OxLogger.h"

namespace {

constexpr uint16_t kFirmwareVersion = 0x3000;
// Where each part keeps its calibration block.
constexpr uint32_t kTiCalibrationAddr = 0x1F800;
constexpr uint32_t kNxpCalibrationAddr = 0x3F800;

void LogLoaderMissing() {
  OX_ERROR(
      "Upgrade instance not initialized. Load firmware binary first via UpgradeSensorFW or Flash "
      "functions.");
}

}  // namespace

OxZEPSFirmwareUpgrade::OxZEPSFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave)
    : camera(camera), slave(slave), registers(camera, slave) {}

OxZEPSFirmwareUpgrade::~OxZEPSFirmwareUpgrade() = default;

int OxZEPSFirmwareUpgrade::Identify() {
  if (mcuType != OX_MCU_TYPE_UNKNOWN) return 0;
  if (GetMCUType(mcuType) == 0) return 0;
  OX_ERROR("Failed to identify device.");
  return -1;
}

OxZEPSTIFirmwareUpgrade& OxZEPSFirmwareUpgrade::NewTiLoader() {
  // The new application is started at the end whichever way the module
  // reached its loader: one switched in by a hook command, or found there,
  // has no loader line the camera can release.
  loaderState = kLoaderStartApplication;
  tiLoader = std::make_unique<OxZEPSTIFirmwareUpgrade>(camera, slave, image, loaderState);
  return *tiLoader;
}

OxZEPSNXPFirmwareUpgrade& OxZEPSFirmwareUpgrade::NewNxpLoader() {
  nxpLoader = std::make_unique<OxZEPSNXPFirmwareUpgrade>(camera, slave, image);
  return *nxpLoader;
}

int OxZEPSFirmwareUpgrade::FlashSection(OX_FLASH_FW_TYPE type) {
  switch (mcuType) {
    case OX_MCU_TYPE_TI: return NewTiLoader().FlashSectionRevA(type);
    case OX_MCU_TYPE_NXP: return NewNxpLoader().FlashSectionRevB(type);
    default: OX_ERROR("Unsupported device."); return -1;
  }
}

int OxZEPSFirmwareUpgrade::CleanInTiLoader(OX_FLASH_FW_TYPE type) {
  if (!tiLoader) {
    LogLoaderMissing();
    return -1;
  }
  if (tiLoader->CheckDriver() != 0) return -1;
  const int erased = tiLoader->CleanSensorFirmwareRevA(type);
  camera.SetBSLMode(0);
  return erased;
}

int OxZEPSFirmwareUpgrade::CleanInNxpLoader(OX_FLASH_FW_TYPE type) {
  if (!nxpLoader) {
    LogLoaderMissing();
    return -1;
  }
  if (nxpLoader->InitBSLModeRevB() != 0) return -1;
  const int erased = nxpLoader->CleanSensorFirmwareRevB(type);
  camera.SetBSLMode(0);
  return erased;
}

int OxZEPSFirmwareUpgrade::CleanSensorFW(OX_FLASH_FW_TYPE type) {
  if (Identify() != 0) return -1;
  // The erase runs in the loader, which the module leaves afterwards.
  switch (mcuType) {
    case OX_MCU_TYPE_TI: return CleanInTiLoader(type);
    case OX_MCU_TYPE_NXP: return CleanInNxpLoader(type);
    default: return -1;
  }
}

int OxZEPSFirmwareUpgrade::WriteIntrinsics(const OxIntrinsics& intrinsics) {
  if (Identify() != 0) return -1;
  if (!ox::formats::IntrinsicsFitModule(intrinsics)) {
    OX_ERROR("Intrinsics width {} and height {} do not fit 16 bits.", intrinsics.width,
             intrinsics.height);
    return -1;
  }
  if (mcuType != OX_MCU_TYPE_TI && mcuType != OX_MCU_TYPE_NXP) {
    return FlashSection(OX_FLASH_FW_TYPE_CALIBRATION);
  }
  const bool nxp = mcuType == OX_MCU_TYPE_NXP;
  image = ox::firmware::CalibrationBlockImage(ox::formats::BuildCalibrationBlock(intrinsics),
                                              nxp ? kNxpCalibrationAddr : kTiCalibrationAddr);
  // The NXP loader erases the calibration area up to the product
  // information, which the part keeps at a fixed place.
  if (nxp) image.layout.productInfo.address = ox::formats::kNxpProductInfoAddr;
  image.kind = mcuType;
  return FlashSection(OX_FLASH_FW_TYPE_CALIBRATION);
}

int OxZEPSFirmwareUpgrade::LoadSectionImage(const std::string& path, OX_FLASH_FW_TYPE type) {
  if (!ox::firmware::LoadModuleImage(path, image)) return -1;
  if (image.kind != mcuType) {
    OX_ERROR("Firmware is incompatible with this device.");
    return -1;
  }
  const ox::formats::ModuleImageSection section = image.Section(type);
  if (section.address == 0 || section.length == 0) {
    if (type == OX_FLASH_FW_TYPE_CALIBRATION) {
      OX_ERROR("The binary file can't find calibration information.");
    } else {
      OX_ERROR("The binary file can't find product information.");
    }
    return -1;
  }
  return 0;
}

int OxZEPSFirmwareUpgrade::WriteIntrinsicsFromBinary(const std::string& path) {
  if (Identify() != 0 || LoadSectionImage(path, OX_FLASH_FW_TYPE_CALIBRATION) != 0) return -1;
  return FlashSection(OX_FLASH_FW_TYPE_CALIBRATION);
}

int OxZEPSFirmwareUpgrade::FlashProductInfo(const std::string& path) {
  if (Identify() != 0 || LoadSectionImage(path, OX_FLASH_FW_TYPE_PRODUCT_INFO) != 0) return -1;
  return FlashSection(OX_FLASH_FW_TYPE_PRODUCT_INFO);
}

bool OxZEPSFirmwareUpgrade::RunsNoFirmware() {
  std::array<uint8_t, 4> version{};
  if (registers.ReadBytes(kFirmwareVersion, version.size(), version.data()) != 0) return false;
  return std::all_of(version.begin(), version.end(), [](uint8_t byte) { return byte == 0; });
}

void OxZEPSFirmwareUpgrade::LogImage() const {
  const auto& layout = image.layout;
  const auto& v = layout.header.version;
  OX_INFO("Bin Version: {}.{}.{}.{}", v[0], v[1], v[2], v[3]);
  OX_INFO("Control Addr: 0x{:08x}, Len: 0x{:08x}", layout.control.address, layout.control.length);
  OX_INFO("Bootdata Addr: 0x{:08x}, Len: 0x{:08x}", layout.bootdata.address,
          layout.bootdata.length);
  if (layout.productInfo.address != 0) {
    OX_INFO("Product Info Addr: 0x{:08x}, Len: 0x{:08x}", layout.productInfo.address,
            layout.productInfo.length);
  }
  if (layout.calibration.address != 0) {
    OX_INFO("Calibration Addr: 0x{:08x}, Len: 0x{:08x}", layout.calibration.address,
            layout.calibration.length);
  }
}

int OxZEPSFirmwareUpgrade::UpgradeSensorFW(const std::string& path,
                                           std::function<void(int)> progress) {
  // An image that cannot be read whole, or whose sections reach past its
  // end, is refused here, before the module is touched.
  if (!ox::firmware::LoadModuleImage(path, image) || image.kind == OX_MCU_TYPE_UNSUPPORTED) {
    OX_ERROR("Failed to detect firmware type from image.");
    return kUnusableImage;
  }
  // A module that does not answer, or runs no firmware, may be sitting in
  // its loader: try the TI loader, and the NXP one only if that is not there.
  bool recovery = false;
  if (mcuType == OX_MCU_TYPE_UNKNOWN && GetMCUType(mcuType) != 0) {
    OX_WARN("Upgrade firmware in recovery mode.");
    mcuType = OX_MCU_TYPE_TI;
    recovery = true;
  }
  if (RunsNoFirmware()) {
    mcuType = OX_MCU_TYPE_TI;
    recovery = true;
  }
  LogImage();
  // The module's part chooses the loader; an image built for the other
  // part is refused by it.
  if (mcuType == OX_MCU_TYPE_TI) {
    const int result = NewTiLoader().UpdateSensorFirmwareRevA(progress);
    // In recovery the part is not known: a TI loader that is not there, or
    // that refused an NXP image before switching the module, leaves the NXP
    // loader to try.
    const bool nxpLeft =
        result == OxZEPSTIFirmwareUpgrade::kUnreachable ||
        (result == OxZEPSTIFirmwareUpgrade::kIncompatible && image.kind == OX_MCU_TYPE_NXP);
    if (!recovery || !nxpLeft) return result;
    mcuType = OX_MCU_TYPE_NXP;
  }
  if (mcuType == OX_MCU_TYPE_NXP)
    return NewNxpLoader().UpdateSensorFirmwareRevB(std::move(progress));
  return -1;
}
