// The AP1302's boot data on QBI cameras: the 128 KiB EEPROM on the bridge's
// I2C bus that the ISP loads at power-up. The upgrade erases it, writes a
// boot-data image from offset 0 and personalises the stored header (the
// sensor's fuse ID and the two header checksums); the product check brings
// the ISP up far enough to read the image sensor's chip and customer IDs.
// One lives in each QBI camera, which forwards its methods of the same names.
//
// Every access goes through the owning camera: the bridge's I2C tunnel, the
// boot-data header reads and the sensor access behind the ISP.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "camera/module/BootdataEeprom.h"

class OxOrvaneCamera;

class OxZEPIFirmwareUpgrade {
 public:
  // Results of UpgradeSensorFW besides 0 and -1 (a header that cannot be
  // read or personalised).
  static constexpr int kUnusableImage = -2;  // unreadable, or larger than the EEPROM
  static constexpr int kEraseFailed = -7;
  static constexpr int kWriteFailed = -8;

  // `slave`: the EEPROM's address for its lower half (0x54).
  OxZEPIFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave);

  // Writes 0xFF over the whole EEPROM, block by block; 0, or -1 at the
  // first block that fails.
  int CleanSensorFW();
  // Erases the EEPROM and writes the boot-data image at `path`. `progress`
  // (may be empty) receives whole percentages: the blocks before the last
  // fill 99, the last one completes 100.
  int UpgradeSensorFW(std::string path, std::function<void(int)> progress);
  // Names the product from the image sensor behind the ISP: "ZEPI-" and the
  // sensor, and its colour type "C" or "M". -1 (outputs untouched) when the
  // sensor cannot be read or is not known.
  int CheckProduct(std::string& productName, std::string& colorType);

 private:
  // Writes the image in blocks; 0 or kWriteFailed.
  int WriteImage(const std::vector<uint8_t>& image, std::function<void(int)> progress);
  // The sensor's fuse ID into the stored header; a failure is only a warning.
  void WriteFuseId();
  // The fixed and total checksums of the stored header, over what it holds
  // now; 0 or -1.
  int PersonaliseChecksums();
  // The IDs of the image sensor, read through the camera's sensor access
  // (an ISP without firmware; the reads' results are not checked: an ID
  // not read stays as it was), or through the ISP brought up from its boot
  // data (-1 when it cannot be, or a transfer fails).
  void ReadIdsThroughSensorAccess(uint16_t& chipId, uint16_t& customerId);
  int ReadIdsThroughIsp(uint16_t& chipId, uint16_t& customerId);

  OxOrvaneCamera* camera;
  uint8_t slave;
  BootdataEeprom eeprom;
};
