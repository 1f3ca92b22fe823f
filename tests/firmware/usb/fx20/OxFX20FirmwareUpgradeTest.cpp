// FX20 programming on the virtual board's FX20 camera in its USB boot mode,
// and OxUpgradeUSBFirmware's choice of path by the file's content.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <cstdio>

#include "../UsbBootBoard.h"
#include "firmware/usb/fx20/OxFX20FirmwareUpgrade.h"

namespace {

// Each byte is the seed XORed with i * 13 + i / 509, cut to 8 bits. The i / 509 term shifts the
// sequence every 509 bytes, so a long buffer is not one 256-byte cycle repeated.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed ^ (i * 13 + i / 509));
  return bytes;
}

// The combined image of `fpga` and `fx20` (either may be empty).
std::string CombinedImage(const UsbBootBoard& board, const Bytes& fpga, const Bytes& fx20) {
  // A part is loaded only when it is non-empty, so the image can hold the bitstream alone, the
  // firmware alone, or both. Each input is first written into the board's state folder.
  OxFX20ImageBuilder builder;
  if (!fpga.empty()) {
    EXPECT_EQ(builder.loadFpgaBitstream(board.File("top.bit", fpga)), OxFX20BuildResult::Success);
  }
  if (!fx20.empty()) {
    EXPECT_EQ(builder.loadFx20Firmware(board.File("fx20.bin", fx20)), OxFX20BuildResult::Success);
  }
  // Writing an empty file yields a path inside the board's state folder, and buildCombinedImage
  // then writes the image over it.
  const std::string path = board.File("combined.img", {});
  EXPECT_EQ(builder.buildCombinedImage(path), OxFX20BuildResult::Success);
  return path;
}

// Intel HEX of `data` from address 0, 16 bytes a record.
std::string IntelHex(const Bytes& data) {
  std::string text;
  char line[64];
  for (size_t at = 0; at < data.size(); at += 16) {
    const size_t count = std::min<size_t>(16, data.size() - at);
    // The record checksum starts from the byte count and both address bytes. Record type 00 adds
    // nothing. For 16 bytes at 0x20 it starts at 0x10 + 0x00 + 0x20 = 0x30.
    unsigned sum = unsigned(count) + (at >> 8 & 0xFF) + (at & 0xFF);
    // Only a 16-bit address is written and no extended-address record is emitted, so the helper
    // fits data under 64 KiB, like the 1500 bytes used below.
    std::snprintf(line, sizeof line, ":%02zX%04zX00", count, at & 0xFFFF);
    text += line;
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(line, sizeof line, "%02X", data[at + i]);
      text += line;
      sum += data[at + i];
    }
    // This is the two's complement of the low byte: a sum ending in 0x30 gives 0xD0, and one
    // ending in 0x00 gives 0x00 because of the final mask.
    std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  }
  // The type 01 record ends the file.
  return text + ":00000001FF\n";
}

// This is the flash file the boot device should hold. The bitstream is zero-filled up to a whole
// 2048-byte page, and the rest stays 0xFF. For 100000 bytes, 49 pages end at 100352, so 352 zero
// bytes follow, then 0xFF up to kFlash.
Bytes Flash(const Bytes& fpga, size_t flashSize) {
  Bytes expected = fpga;
  expected.resize((fpga.size() + 2047) / 2048 * 2048, 0x00);  // the last page zero-filled
  expected.resize(flashSize, 0xFF);
  return expected;
}

// These are the sizes of the flash and RAM files the FX20 boot device keeps. kRam, 524288 bytes,
// equals the builder's FX20 size limit.
constexpr size_t kFlash = 4 << 20;
constexpr size_t kRam = 0x80000;

TEST(Fx20Upgrade, CombinedImageProgramsTheFlashAndTheRam) {
  const UsbBootBoard board(UsbBootBoard::kFx20);
  const Bytes fpga = Pattern(100000, 0x21);  // two sectors, 49 pages
  const Bytes fx20 = Pattern(20000, 0x42);
  std::vector<int> seen;
  // The callback records every progress value, so the checks below can test their order and the
  // values reached.
  ASSERT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_SPI, CombinedImage(board, fpga, fx20),
                                 [&](int p) { seen.push_back(p); }),
            0);
  EXPECT_EQ(board.Memory(UsbBootBoard::kFx20, "fx20-flash"), Flash(fpga, kFlash));
  Bytes ram = fx20;
  ram.resize(kRam, 0x00);
  EXPECT_EQ(board.Memory(UsbBootBoard::kFx20, "fx20-ram"), ram);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 50), seen.end()) << "the bitstream's half";
  EXPECT_TRUE(UsbBootBoard::BootDevices().empty()) << "the started firmware runs the camera";
}

// An Intel HEX file holds firmware only. It is written to RAM, and the flash file is never
// created, so reading it gives no bytes.
TEST(Fx20Upgrade, IntelHexGoesToRamAlone) {
  const UsbBootBoard board(UsbBootBoard::kFx20);
  const Bytes fx20 = Pattern(1500, 0x17);
  const std::string hex = board.File("fx20.hex", AsBytes(IntelHex(fx20)));
  ASSERT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_RAM, hex, {}), 0);
  Bytes ram = fx20;
  ram.resize(kRam, 0x00);
  EXPECT_EQ(board.Memory(UsbBootBoard::kFx20, "fx20-ram"), ram);
  EXPECT_TRUE(board.Memory(UsbBootBoard::kFx20, "fx20-flash").empty()) << "no bitstream";
}

TEST(Fx20Upgrade, SeparateFilesProgramBothParts) {
  const UsbBootBoard board(UsbBootBoard::kFx20);
  const Bytes fpga = Pattern(5000, 0x33);
  const Bytes fx20 = Pattern(600, 0x44);
  OxFX20FirmwareUpgrade upgrade;
  // This calls the upgrade class directly with two files instead of a combined image. The failure
  // message carries getLastError.
  ASSERT_EQ(upgrade.LoadFromSeparateFiles(board.File("a.bit", fpga), board.File("b.bin", fx20)), 0);
  ASSERT_EQ(upgrade.programDevice({}), 0) << upgrade.getLastError();
  EXPECT_EQ(board.Memory(UsbBootBoard::kFx20, "fx20-flash"), Flash(fpga, kFlash));
}

// The path is chosen by content: an FX20 image never reaches the FX3
// path, and a "CY" image never the FX20 one.
TEST(UsbFirmwareChoice, ByContentNotByTarget) {
  // The content starts with "CY", which alone sends it down the FX3 path, although the bus holds
  // only the FX20 boot device.
  const UsbBootBoard board(UsbBootBoard::kFx20);
  const std::string fx3Image =
      board.File("fx3.img", {'C', 'Y', 0x0E, 0xB0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0});
  // The FX3 path skips a device that is not an FX3 boot device and has
  // nothing to program.
  EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_I2C, fx3Image, {}), 0);
  // Neither FX20 memory file is written, and the single Cypress device stays on the bus in boot
  // mode.
  EXPECT_TRUE(board.Memory(UsbBootBoard::kFx20, "fx20-ram").empty());
  EXPECT_TRUE(board.Memory(UsbBootBoard::kFx20, "fx20-flash").empty());
  EXPECT_EQ(UsbBootBoard::BootDevices().size(), 1u);
  // A path that does not exist fails with -1 even on the FX3 path.
  EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_I2C, fx3Image + ".missing", {}), -1);
}

class Fx20UpgradeFault : public ::testing::TestWithParam<const char*> {};

TEST_P(Fx20UpgradeFault, FailsTheUpgrade) {
  // The parameter becomes the board's usb-boot value, so the camera's boot device injects that one
  // fault.
  const UsbBootBoard board(UsbBootBoard::kFx20, std::string("{faults: ") + GetParam() + "}");
  EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_RAM,
                                 CombinedImage(board, Pattern(70000, 1), Pattern(2000, 2)), {}),
            -1);
}

// Each value stalls or cuts short one control request. Every one of them must make
// OxUpgradeUSBFirmware return -1.
INSTANTIATE_TEST_SUITE_P(Faults, Fx20UpgradeFault,
                         ::testing::Values("{stall: {request: 0xB4, count: 1}}",
                                           "{stall: {request: 0xB5, count: 1}}",
                                           "{stall: {request: 0xB2, count: 1, skip: 2}}",
                                           "{short-write: {request: 0xB2, count: 1}}",
                                           "{stall: {request: 0xB3, count: 1}}",
                                           "{stall: {request: 0xA0, count: 1}}",
                                           "{short-write: {request: 0xA0, count: 1}}"));

TEST(Fx20Upgrade, NoBootDeviceFailsAfterTenAttempts) {
  std::string error;
  // The plain built-in board is installed without UsbBootBoard, so no camera is in boot mode and
  // no boot device can be opened.
  ox::platform::Install(ox::virt::LoadBoardText(ox::virt::DefaultBoardText(), error, {}));
  TempDir files;
  OxFX20FirmwareUpgrade upgrade;
  const std::string fx20 = files.Write("fx20.bin", std::string(600, 'x'));
  // StartFX20OnlyUpgrade retries the open ten times, and the error text records both the count and
  // the last cause.
  EXPECT_EQ(upgrade.StartFX20OnlyUpgrade(fx20, {}), -1);
  EXPECT_EQ(upgrade.getLastError(), "Failed to open device after 10 attempts: Device not found");
}

}  // namespace
