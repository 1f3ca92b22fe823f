// Entry points that upgrade a camera's USB bridge in its boot mode.
#include <orvanesdk/OxFirmware.h>

#include <fstream>

#include "firmware/usb/fx20/OxFX20FirmwareUpgrade.h"
#include "firmware/usb/fx3/OxFX3FirmwareUpgrade.h"
#include "formats/Fx20Image.h"
#include "log/OxLogger.h"

// Builds a fresh upgrader for each call and returns whatever its StartFX3FWUpgrade reports; the
// progress callback is handed over by move.
int OxUpgradeFX3FW(OX_FX3_FW_TARGET target, const std::string& path, OxFirmwareProgress progress) {
  OxFX3FirmwareUpgradeLinux upgrade;
  return upgrade.StartFX3FWUpgrade(target, path, std::move(progress));
}

int OxUpgradeFX20FW(const std::string& path, OxFirmwareProgress progress) {
  OxFX20FirmwareUpgrade upgrade;
  return upgrade.StartFX20FWUpgrade(path, std::move(progress));
}

// Chooses the upgrade path from the file's first bytes: the FX20 combined-image magic, then a
// leading ':' of Intel HEX, else FX3. Only the FX3 path uses `target`, and -1 means the file could
// not be opened.
int OxUpgradeUSBFirmware(OX_FX3_FW_TARGET target, const std::string& path,
                         OxFirmwareProgress progress) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    OX_ERROR("Failed to open firmware file: {}", path);
    return -1;
  }
  unsigned char start[4] = {};
  file.read(reinterpret_cast<char*>(start), sizeof start);
  // Assembled little-endian, so bytes 11 22 33 44 give 0x44332211. A file shorter than four bytes
  // is multiplied by 0 and gives 0 instead of a partly filled word.
  const uint32_t magic = static_cast<uint32_t>(file.gcount() == 4) *
                         (uint32_t{start[0]} | uint32_t{start[1]} << 8 | uint32_t{start[2]} << 16 |
                          uint32_t{start[3]} << 24);
  if (magic == ox::formats::kFx20ImageMagic) {
    OX_INFO("Detected FX20 combined image format (Magic: 0x{:08X})", magic);
    OX_INFO("Using FX20 upgrade path (target parameter ignored)");
    return OxUpgradeFX20FW(path, std::move(progress));
  }
  // gcount still counts the bytes of the read above, so even a one-byte file holding ':' takes
  // this path. The magic test runs first, so a combined image never reaches it.
  if (file.gcount() > 0 && start[0] == ':') {
    OX_INFO("Detected Intel HEX format (FX20 firmware)");
    OX_INFO("Using FX20 upgrade path (target parameter ignored)");
    OxFX20FirmwareUpgrade upgrade;
    return upgrade.StartFX20OnlyUpgrade(path, std::move(progress));
  }
  OX_INFO("Using FX3 upgrade path");
  return OxUpgradeFX3FW(target, path, std::move(progress));
}
