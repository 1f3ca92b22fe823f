// What a board says about one simulated QBS or QBM camera module: the bridge
// and module firmware, the sensor, the boot-data header it was built with.
// Defaults describe a factory-fresh module.
#pragma once

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "virtual/modules/TiBootLoader.h"
#include "virtual/usbboot/UsbBootSettings.h"

namespace ox::virt {

// The board's monotonic clock; the modules count time with it.
using ModuleClock = std::function<std::chrono::nanoseconds()>;

// QBM: QBS hardware with an IMU. QBI: the AP1302 directly on the bridge's
// bus, booting from its own EEPROM, with no microcontroller.
enum class ModuleKind { QBS, QBM, QBI };

// Fields of the boot-data header in the factory flash (read at 0x4000).
struct HeaderSettings {
  int version = 3;      // 3: 125-byte layout; 2: 144-byte layout
  bool erased = false;  // never written: every byte reads 0xFF
  uint16_t contentOffset = 0x0080;
  uint16_t sensorType = 0x0001;
  std::string productName = "QBS-AR0234";
  std::array<uint8_t, 16> lensId{};
  std::array<uint8_t, 2> hqFirmwareVersion{1, 5};
  uint16_t vendorFirmwareVersion = 12;
  uint16_t customNumber = 0;
  std::array<uint8_t, 6> buildDate{24, 5, 9, 13, 7, 0};
  uint16_t mipiDataRate = 800;
  uint32_t contentLength = 0x7000;
  uint16_t contentChecksum = 0x5A5A;
  // Stored instead of the computed checksums, to model a damaged or erased
  // header (0xFFFF marks a fixed section that was never written).
  std::optional<uint16_t> fixChecksum;
  std::optional<uint16_t> totalChecksum;
  // Version-2 layout: the firmware version numbers at bytes 67, 132, 133.
  std::array<uint8_t, 3> v2FirmwareVersion{1, 2, 3};
};

// The image sensor behind the ISP.
struct SensorSettings {
  uint8_t sid = 0x20;        // 8-bit (write-form) I2C address on the ISP's sensor bus
  uint16_t chipId = 0x0A56;  // AR0234
  uint16_t customerId = 0x0412;
  // The unique fuse ID, in the order of its hexadecimal text.
  std::array<uint8_t, 16> fuseId{0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81,
                                 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09};
  bool standby = false;  // asleep at power-up until the ISP wakes it
  // Fault: the chip id the sensor answers at 0x3000 instead of its own (its
  // fuse words stay where its own part keeps them).
  std::optional<uint16_t> answeredChipId;
};

// The lens calibration of the factory flash, read at 0x4800 (big-endian words,
// coefficients as IEEE-754 single-precision bit patterns).
struct CalibrationSettings {
  uint16_t width = 1920;
  uint16_t height = 1200;
  std::array<float, 2> focalLength{1402.5F, 1401.75F};
  std::array<float, 2> principalPoint{960.25F, 600.5F};
  std::array<float, 3> radial{-0.125F, 0.03125F, 0.0F};
  std::array<float, 2> tangential{0.001F, -0.0005F};
};

// Faults armed when the board is built: the next N requests of a kind fail.
struct ModuleFaults {
  int failingSetCur = 0;    // tunnel and command SET_CUR requests stall...
  int setCurError = EPIPE;  // ...with this errno
  int failingGetCur = 0;
  int getCurError = EPIPE;
  int shortReplies = 0;  // GET_CUR replies cut to `shortLength` bytes
  uint16_t shortLength = 0;
  int nakTransfers = 0;           // I2C transfers behind the bridge not acknowledged
  bool ispTransferStuck = false;  // the ISP's sensor transfer engine never finishes
  // QBI: writes into the boot-data EEPROM's 128-byte page holding this
  // offset are not acknowledged.
  std::optional<uint32_t> eepromRefusedPage;
  LoaderFaults loader;  // faults of the TI ROM loader
};

// What the on-sensor profile store holds when the module leaves the
// factory.
enum class StoredProfile {
  Current,  // the power-up settings, sealed as the current firmware does
  // Written by a firmware before 24.07.01.00, which kept no eHDR settings
  // (bytes 60 to 77 stay erased) and summed only bytes 0 to 59: the
  // checksum does not match, so the module does not apply it at power-up.
  OlderFirmware,
  Erased,  // never written: 80 bytes of 0xFF
};

struct ModuleSettings {
  ModuleKind kind = ModuleKind::QBS;
  // USB bridge firmware version (extension-unit selector 1). It decides the
  // size of the tunnel control: 256 bytes from 24.x or x.12 on, else 512.
  std::array<uint8_t, 4> bridgeFirmware{24, 3, 5, 1};
  // The application in the factory flash reports these: module firmware
  // (year, month, revision, build; 0x3000), microcontroller kind (0 TI, 1
  // NXP: low byte of 0x3020; the kind also decides the ROM loader) and
  // board id (high byte of 0x3020).
  std::array<uint8_t, 4> moduleFirmware{24, 7, 1, 1};
  uint8_t mcuKind = 0;
  uint8_t boardId = 0x01;
  // The TI ROM loader's unlock password.
  LoaderPassword loaderPassword = FilledPassword(0xFF);
  // The bus address the NXP ROM loader answers at in loader mode; 0: it
  // takes over the module's own address.
  uint8_t loaderAddress = 0;
  // The largest packet payload the NXP ROM loader reports; its packet
  // buffer holds 32 bytes whatever it reports.
  uint32_t loaderPacketSize = 32;
  // The speed of the module's I2C bus; every byte on it costs nine clocks
  // of board time.
  uint32_t busHz = 400000;
  uint8_t bootState = 0x01;  // low byte of 0x3004
  bool active = true;        // work mode: active (streaming sensor) or standby
  uint16_t width = 1920;
  uint16_t height = 1200;
  uint8_t pixelCode = 0x50;  // 0x50 YUV 4:2:2, 0x01 MJPG
  // Final status of the sensor check started at 0x3006 (0: passed).
  uint16_t productCheckStatus = 0x0000;
  StoredProfile profileRecord = StoredProfile::Current;
  HeaderSettings header;
  SensorSettings sensor;
  CalibrationSettings calibration;
  ModuleFaults faults;
  // The bridge's boot side: FX3 or FX20, its memories and faults.
  UsbBootSettings usbBoot;
};

}  // namespace ox::virt
