// FX3 upgrades on the virtual board's QBS camera in its USB boot mode: what
// each download leaves in the boot device's RAM, EEPROM and flash files,
// the flash programmer's re-enumeration, and the codes under each fault.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <algorithm>

#include "../Fx3TestImage.h"
#include "../UsbBootBoard.h"
#include "firmware/usb/fx3/CyusbConfig.h"

namespace {

using fx3test::Fx3Image;
using fx3test::ImageOfSize;
using fx3test::Pattern;

// `image` padded with zeros to `padTo`, then `blank` up to `total` bytes.
Bytes Expected(const Bytes& image, size_t padTo, size_t total, uint8_t blank = 0xFF) {
  // The zeros come first and the blank fill second, since each resize only appends to what is
  // there; for the 1 KiB EEPROM case a 100-byte image gets 28 zeros up to 128, then 8064 bytes of
  // 0xFF up to 8192.
  Bytes expected = image;
  expected.resize(padTo, 0x00);
  expected.resize(total, blank);
  return expected;
}

// The RAM file maps low addresses from offset 0 and addresses from 0x40000000 from offset 0x4000,
// so 0x100 lands at 0x100 and 0x40010000 at 0x4000 + 0x10000.
constexpr size_t kRamFile = 0x4000 + 0x80000;

TEST(Fx3Upgrade, RamDownloadWritesEverySectionAndRunsTheCamera) {
  const UsbBootBoard board;
  const Bytes itcm = Pattern(256, 1);
  const Bytes sysmem = Pattern(5000, 2);  // three pieces of at most 2048 bytes
  const std::string file =
      board.File("fw.img", Fx3Image({{0x100, itcm}, {0x40010000, sysmem}}, 0x40010000));
  std::vector<int> seen;
  // Every progress value is recorded so the test can check that the sequence never goes down and
  // ends at 100.
  ASSERT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_RAM, file, [&](int p) { seen.push_back(p); }), 0);
  // Bytes that no section covers stay zero, so a write at the wrong offset shows up as a mismatch.
  Bytes expected(kRamFile, 0);
  std::copy(itcm.begin(), itcm.end(), expected.begin() + 0x100);
  std::copy(sysmem.begin(), sysmem.end(), expected.begin() + 0x4000 + 0x10000);
  EXPECT_EQ(board.Memory(UsbBootBoard::kQbs, "fx3-ram"), expected);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_TRUE(UsbBootBoard::BootDevices().empty()) << "the camera runs again";
  // Opening the camera and reading its version shows that the downloaded code is running.
  auto camera = CameraAt(UsbBootBoard::kQbs);
  ASSERT_EQ(OxOpen(camera), 0);
  std::string version;
  EXPECT_EQ(OxGetUSBFirmwareVersion(camera, version), 0);
}

TEST(Fx3Upgrade, ChecksumIsRefusedAfterTheWritesAndBeforeTheJump) {
  const UsbBootBoard board;
  const Bytes data = Pattern(64, 3);
  const std::string file = board.File("bad.img", Fx3Image({{0x40000000, data}}, 0x40000000, 7, 1));
  // The call returns -4, yet the data is already in RAM and the boot device is still the ROM one,
  // so the writes come before the checksum test and the jump comes after it.
  EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_RAM, file, {}), -4);
  const Bytes ram = board.Memory(UsbBootBoard::kQbs, "fx3-ram");
  ASSERT_EQ(ram.size(), kRamFile);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), ram.begin() + 0x4000));
  const auto devices = UsbBootBoard::BootDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].first, 0x00F3) << "still the ROM bootloader: no jump";
}

TEST(Fx3Upgrade, ImagesRunningPastTheirEndReachNoDevice) {
  const UsbBootBoard board;
  Bytes huge = Fx3Image({{0x40000000, Pattern(64, 4)}}, 0x40000000);
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;  // 2^32 - 1 words
  Bytes cut = Fx3Image({{0x40000000, Pattern(64, 4)}}, 0x40000000);
  cut.resize(cut.size() - 6);  // the terminator cut short
  // Both images are refused before any device is reached: RAM and I2C targets return -2 and SPI
  // returns -3, and neither the EEPROM file nor the flash file is created.
  for (const Bytes& image : {huge, cut}) {
    const std::string file = board.File("broken.img", image);
    EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_RAM, file, {}), -2);
    EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_I2C, file, {}), -2);
    EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_SPI, file, {}), -3);
  }
  EXPECT_TRUE(board.Memory(UsbBootBoard::kQbs, "eeprom").empty()) << "never written";
  EXPECT_TRUE(board.Memory(UsbBootBoard::kQbs, "spi-flash").empty());
}

// Each case gives the part size, the image length, the size code handed to ImageOfSize, where zero
// padding ends and the whole EEPROM file length; with 128 KiB parts, 4 x 131072 gives 524288
// bytes.
struct EepromCase {
  uint32_t eepromSize;
  size_t imageSize;
  uint8_t sizeCode;
  size_t padded;
  size_t eepromFile;
};

class Fx3EepromUpgrade : public ::testing::TestWithParam<EepromCase> {};

// Devices follow each other in the EEPROM file: device 0 first; a 128 KiB
// part's upper half is its select + 4.
TEST_P(Fx3EepromUpgrade, FillsTheDevicesInTurn) {
  const EepromCase& c = GetParam();
  // The board text sets the size of each EEPROM part, which decides how the image is split across
  // devices.
  const UsbBootBoard board(UsbBootBoard::kQbs,
                           "{eeprom-size: " + std::to_string(c.eepromSize) + "}");
  const Bytes image = ImageOfSize(c.imageSize, c.sizeCode);
  std::vector<int> seen;
  ASSERT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_I2C, board.File("fw.img", image),
                                 [&](int p) { seen.push_back(p); }),
            0);
  EXPECT_EQ(board.Memory(UsbBootBoard::kQbs, "eeprom"), Expected(image, c.padded, c.eepromFile));
  // Progress has to start at 0 as well as end at 100.
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(UsbBootBoard::BootDevices().empty()) << "the programmer's reset runs the camera";
}

INSTANTIATE_TEST_SUITE_P(Images, Fx3EepromUpgrade,
                         ::testing::Values(EepromCase{1024, 100, 0, 128, 8 * 1024},
                                           EepromCase{131072, 200000, 7, 200000, 4 * 131072},
                                           EepromCase{65536, 70000, 6, 70016, 8 * 65536}));

TEST(Fx3Upgrade, SpiFlashErasesItsSectorsAndHoldsThePaddedImage) {
  // A 1 MiB flash of all zeros makes each erased byte show as 0xFF, so the test can see which
  // sectors were erased.
  const Bytes old(1 << 20, 0x00);  // every bit programmed before
  const UsbBootBoard board(UsbBootBoard::kQbs, "", "uvc-2b03-0c31-ABC123456-usbboot-spi-flash.bin",
                           old);
  const Bytes image = ImageOfSize(70000, 7);
  ASSERT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_SPI, board.File("fw.img", image), {}), 0);
  // The 70000-byte image is padded with zeros to 70144, then 0xFF up to 131072, which is two 64
  // KiB sectors; past that the old zeros must stay.
  Bytes expected = Expected(image, 70144, 2 * 65536);  // sectors 0 and 1 erased
  expected.resize(1 << 20, 0x00);                      // the rest untouched
  EXPECT_EQ(board.Memory(UsbBootBoard::kQbs, "spi-flash"), expected);
}

TEST(Fx3Upgrade, CombinedImagesNeverReachTheFx3) {
  const UsbBootBoard board;
  Bytes fx20Image = ImageOfSize(100, 0);
  fx20Image[0] = 0x30, fx20Image[1] = 0x32, fx20Image[2] = 0x58, fx20Image[3] = 0x46;
  // With these leading bytes the upgrade waits for an FX20 boot device and gives up with -1,
  // leaving the RAM file uncreated.
  EXPECT_EQ(OxUpgradeUSBFirmware(OX_FX3_FW_TARGET_RAM, board.File("x.img", fx20Image), {}), -1)
      << "no FX20 boot device after ten attempts";
  EXPECT_TRUE(board.Memory(UsbBootBoard::kQbs, "fx3-ram").empty());
}

TEST(Fx3Upgrade, ProgrammerComesBackWithANewAddress) {
  const UsbBootBoard board;
  const auto rom = UsbBootBoard::BootDevices();
  ASSERT_EQ(rom.size(), 1u);
  // Opening by vendor 0x04B4 and product 0x00F3 finds exactly the one ROM device, at the address
  // the board reports.
  ASSERT_EQ(cyusb_open(0x04B4, 0x00F3), 1);
  cyusb_handle* handle = cyusb_gethandle(0);
  EXPECT_EQ(cyusb_get_devaddr(handle), rom[0].second);
  // Switching to the programmer changes the product to 0x4720 and gives it a new bus address;
  // calling it again on the programmer still returns 0.
  ASSERT_EQ(get_fx3_prog_handle(&handle), 0);
  EXPECT_EQ(cyusb_getproduct(handle), 0x4720);
  EXPECT_NE(cyusb_get_devaddr(handle), rom[0].second);
  EXPECT_EQ(get_fx3_prog_handle(&handle), 0) << "already the programmer";
  cyusb_close();
}

struct FaultCase {
  const char* name;
  const char* faults;
  OX_FX3_FW_TARGET target;
  int code;
};

class Fx3UpgradeFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fx3UpgradeFault, EndsWithItsCode) {
  const FaultCase& c = GetParam();
  // The fault text goes inside the board configuration, and each case expects its own return code.
  const UsbBootBoard board(UsbBootBoard::kQbs, std::string("{faults: ") + c.faults + "}");
  const std::string file = board.File("fw.img", ImageOfSize(70000, 7));
  EXPECT_EQ(OxUpgradeUSBFirmware(c.target, file, {}), c.code);
}

// The RAM write faults end in -3, the EEPROM write faults in -4 and a corrupt read-back in -3; a
// short SPI write gives -1, an erase stall or a busy flag that never clears gives -4, and no
// re-enumeration or a stalled identify gives -1.
INSTANTIATE_TEST_SUITE_P(
    Faults, Fx3UpgradeFault,
    ::testing::Values(
        FaultCase{"RamWriteStalls", "{stall: {request: 0xA0, count: 1, skip: 1}}",
                  OX_FX3_FW_TARGET_RAM, -3},
        FaultCase{"ShortRamWrite", "{short-write: {request: 0xA0, count: 1}}", OX_FX3_FW_TARGET_RAM,
                  -3},
        FaultCase{"EepromWriteStalls", "{stall: {request: 0xBA, count: 1, skip: 3}}",
                  OX_FX3_FW_TARGET_I2C, -4},
        FaultCase{"ShortEepromWrite", "{short-write: {request: 0xBA, count: 1}}",
                  OX_FX3_FW_TARGET_I2C, -4},
        FaultCase{"CorruptReadBack", "{corrupt-read: 1}", OX_FX3_FW_TARGET_I2C, -3},
        FaultCase{"ShortSpiWrite", "{short-write: {request: 0xC2, count: 1}}", OX_FX3_FW_TARGET_SPI,
                  -1},
        FaultCase{"EraseStalls", "{stall: {request: 0xC4, count: 1}}", OX_FX3_FW_TARGET_SPI, -4},
        FaultCase{"BusyNeverClears", "{busy-forever: true}", OX_FX3_FW_TARGET_SPI, -4},
        FaultCase{"NeverReenumerates", "{never-reenumerates: true}", OX_FX3_FW_TARGET_SPI, -1},
        FaultCase{"IdentifyStalls", "{stall: {request: 0xB0, count: 100}}", OX_FX3_FW_TARGET_I2C,
                  -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fx3Upgrade, NoBootDeviceGivesNoDeviceAfterFiveAttempts) {
  std::string error;
  // The default board text is installed with no boot device, so a RAM upgrade runs out of attempts
  // and returns -19.
  ox::platform::Install(ox::virt::LoadBoardText(ox::virt::DefaultBoardText(), error, {}));
  TempDir files;
  const std::string file = files.Write("fw.img", AsText(ImageOfSize(100, 0)));
  EXPECT_EQ(OxUpgradeFX3FW(OX_FX3_FW_TARGET_RAM, file, {}), -19);
  // A target of 0 and a missing file are both refused with -1.
  EXPECT_EQ(OxUpgradeFX3FW(static_cast<OX_FX3_FW_TARGET>(0), file, {}), -1);
  EXPECT_EQ(OxUpgradeFX3FW(OX_FX3_FW_TARGET_RAM, files.Path() + "/missing.img", {}), -1);
}

TEST(CyusbConfig, BadLinesAreSkippedAndTheTableHoldsNinetyNine) {
  std::string text =
      "# comment\nLogFile=/var/log/cyusb.log\nPIDFile /run/cyusb.pid\nnonsense\n<VPD>\n";
  // There are 120 device lines but only 99 are kept, and the product field is read as hex, so
  // "1000" becomes 0x1000.
  for (int i = 0; i < 120; ++i) text += "04b4\t" + std::to_string(1000 + i) + " device\n";
  // A line whose vendor is not hex is recorded as bad, and so is the line of bare words; the
  // "PIDFile" line with no '=' is still parsed as the pid file.
  text += "zz 12 not hex\n" + std::string(200, 'x') + "\n</VPD>\n";
  const auto config = ox::firmware::fx3::ParseCyusbConfig(text);
  EXPECT_EQ(config.devices.size(), 99u);
  EXPECT_EQ(config.devices[0].vendorId, 0x04B4);
  EXPECT_EQ(config.devices[0].productId, 0x1000);
  EXPECT_EQ(config.devices[0].description, "device");
  EXPECT_EQ(config.logFile, "/var/log/cyusb.log");
  EXPECT_EQ(config.pidFile, "/run/cyusb.pid");
  ASSERT_EQ(config.badLines.size(), 3u);
  EXPECT_EQ(config.badLines[0], "nonsense");
  EXPECT_EQ(config.badLines[1], "zz 12 not hex");
}

}  // namespace
