// What the simulated module firmware keeps in its microcontroller's flash,
// and how it finds it there when it starts. On the TI part (128 KiB):
//
//   0x00000  the application (the control section of a firmware image). It
//            begins with a 24-byte descriptor, numbers little-endian:
//              0  "OXMC"
//              4  firmware version: year, month, revision, build (0x3000)
//              8  microcontroller kind (low byte of 0x3020), board id (high byte)
//             10  0x0000
//             12  application length L, descriptor included (24 .. 0x1F800)
//             16  loader CRC of the application's bytes 24 .. L - 1
//             20  boot-data address B: the boot-data header registers 0x4000
//                 to 0x40FF are the flash's 256 bytes from B (below 0x1F700)
//   0x1F800  calibration block, 1 KiB: the intrinsics registers 0x4800 to
//            0x4827 are its first 40 bytes (big-endian numbers, as written)
//   0x1FC00  product information, 1 KiB
//
// The NXP part (256 KiB) keeps the same blocks at other places:
//
//   0x00000  vector table, 1 KiB (initial stack pointer, reset vector)
//   0x00400  configuration sector, 1 KiB: flash security and protection
//            bytes and factory trim data; set at the factory and never
//            erased or programmed again (its ROM loader refuses to)
//   0x00800  the application, its descriptor as above
//   0x3F800  calibration block, 1 KiB
//   0x3FC00  product information, 1 KiB
//
// A firmware image for the NXP part carries all of 0x00000 up to the end of
// the application in its control section, the configuration sector as the
// factory wrote it.
//
// An application whose descriptor is missing, whose length or boot-data
// address is out of range or whose CRC fails does not run: the version,
// kind, boot-data header and intrinsics registers then read zeros.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

// Where a microcontroller kind keeps its blocks.
struct FlashLayout {
  uint32_t size;
  uint32_t application;
  uint32_t calibration;
  uint32_t productInfo;
};
constexpr FlashLayout kTiFlash{0x20000, 0x00000, 0x1F800, 0x1FC00};
constexpr FlashLayout kNxpFlash{0x40000, 0x00800, 0x3F800, 0x3FC00};
constexpr uint8_t kTiKind = 0;
constexpr uint8_t kNxpKind = 1;
// The NXP layout for kind 1, the TI layout for any other.
const FlashLayout& FlashLayoutOf(uint8_t mcuKind);

constexpr uint32_t kNxpConfigurationSector = 0x400;
constexpr uint32_t kNxpSectorSize = 0x400;

constexpr uint32_t kApplicationAddress = kTiFlash.application;
constexpr uint32_t kApplicationDescriptorSize = 24;
constexpr uint32_t kBootDataWindow = 0x100;  // the header registers 0x4000 to 0x40FF
constexpr uint32_t kCalibrationAddress = kTiFlash.calibration;
constexpr uint32_t kCalibrationSize = 0x400;
constexpr uint32_t kIntrinsicsSize = 40;
constexpr uint32_t kProductInfoAddress = kTiFlash.productInfo;
constexpr uint32_t kFactoryBootdataAddress = 0x4000;

// What a running application reports of itself.
struct ApplicationInfo {
  bool runs = false;
  std::array<uint8_t, 4> version{};
  uint8_t mcuKind = 0;
  uint8_t boardId = 0;
  uint32_t bootdataAddress = 0;
};

ApplicationInfo ReadApplication(const std::vector<uint8_t>& flash,
                                const FlashLayout& layout = kTiFlash);

// An application of `length` bytes (at least the descriptor) reporting
// these values, its boot data at `bootdataAddress`; its program bytes are a
// fixed pseudo-random sequence.
std::vector<uint8_t> BuildApplication(const std::array<uint8_t, 4>& version, uint8_t mcuKind,
                                      uint8_t boardId, uint32_t length,
                                      uint32_t bootdataAddress = kFactoryBootdataAddress);

// The NXP part's first two sectors as they leave the factory: the vector
// table (stack pointer 0x1FFFE000, reset vector into the application) and
// the configuration sector.
std::vector<uint8_t> NxpBootSectors();

// The 1 KiB calibration block of these intrinsics: width, height and the
// ten coefficients big-endian, 0xFF up to byte 1008, then the MD5 digest
// of bytes 0 to 1007.
std::vector<uint8_t> BuildCalibrationBlock(const CalibrationSettings& calibration);

// The flash of a module as it leaves the factory, laid out for its kind:
// (on NXP parts the boot sectors,) its application (12 KiB), the boot-data
// header of the settings at 0x4000 (erased flash after it), its
// calibration, erased product information.
std::vector<uint8_t> FactoryFlash(const ModuleSettings& settings);

// A firmware image file for the module (numbers little-endian): version
// (4 bytes), control address and length, boot-data address and length
// (4 bytes each), the control section (the application), the boot-data
// section, then product-information address, length and data, then
// calibration address, length and data.
struct FirmwareImageContents {
  std::array<uint8_t, 4> version{};
  uint32_t controlAddress = kApplicationAddress;
  std::vector<uint8_t> control;
  uint32_t bootdataAddress = 0;
  std::vector<uint8_t> bootdata;
  uint32_t productInfoAddress = kProductInfoAddress;
  std::vector<uint8_t> productInfo;
  uint32_t calibrationAddress = kCalibrationAddress;
  std::vector<uint8_t> calibration;
};

std::vector<uint8_t> BuildFirmwareImage(const FirmwareImageContents& contents);

// The sample image shipped as data/samples/qbs-ti-firmware-24.12.01.02.bin,
// to upgrade the built-in board's QBS module (TI) from its factory
// 24.07.01.01: version 24.12.01.02; a 12 KiB application at 0 reporting
// that version, TI and board id 1; 24 KiB of boot data at 0x4000 (a
// version-3 boot-data header for QBS-AR0234 built 24-12-01 12:00:00 with
// the default sensor's fuse ID, 0xFF up to its content at 0x80, then a
// fixed pseudo-random sequence); 256 bytes of product information at
// 0x1FC00 ("QBS-AR0234 sample module firmware", zeros after it); the
// default calibration block at 0x1F800.
std::vector<uint8_t> SampleFirmwareImage();
inline constexpr const char* kSampleFirmwareImage = "samples/qbs-ti-firmware-24.12.01.02.bin";

// The sample image shipped as data/samples/qbm-nxp-firmware-24.12.01.02.bin,
// for the built-in board's QBM module (NXP) and its factory 24.07.01.00: the
// same as above for the NXP part (the boot sectors as the factory wrote
// them before the application, which starts at 0x800 and reports NXP),
// QBM-AR0821 in its header and product information, product information at
// 0x3FC00 and calibration at 0x3F800.
std::vector<uint8_t> SampleNxpFirmwareImage();
inline constexpr const char* kSampleNxpFirmwareImage = "samples/qbm-nxp-firmware-24.12.01.02.bin";

}  // namespace ox::virt
