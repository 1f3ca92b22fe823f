// The TI loader client over a camera whose register transport is a small
// scripted loader: the packets it sends (chunking, core lengths, erase
// ranges, verification pieces), the progress it reports, when it starts
// the application, and the images it refuses before switching the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"
#include "firmware/module/ti/OxZEPSTIFirmwareUpgrade.h"
#include "formats/Crc.h"
#include "platform/Platform.h"
#include "virtual/Board.h"

namespace {

using ox::firmware::ModuleImage;

// One record per packet the scripted loader decodes: the command byte, the core length, the
// four-byte field right after the command, and a second field that for a program packet (0x20)
// holds the data size, core length minus 5.
struct Sent {
  uint8_t command;
  uint16_t coreLength;
  uint32_t address;
  uint32_t second;  // erase end, verify length, program data size
};

// A camera whose module answers as a TI loader that accepts everything:
// acknowledgement 0, status 0, the CRC of its flash for a verification.
class LoaderCamera : public OxOrvaneCamera {
 public:
  // With `alreadyInLoader` the loader probe and packet writes work from the start; either way the
  // flash is 128 KiB (0x20000) of 0xFF, as if erased.
  explicit LoaderCamera(bool alreadyInLoader) : OxOrvaneCamera(Record()) {
    bslMode = alreadyInLoader ? 1 : 0;
    flash.assign(0x20000, 0xFF);
  }

  uint8_t GetSensorFormatDeviceAddr() override { return 0x48; }
  uint16_t GetWidthRegisterAddr() const override { return 0; }
  uint16_t GetHeightRegisterAddr() const override { return 0; }
  uint16_t GetFormatRegisterAddr() const override { return 0; }

  // Every requested mode is kept in `modes`. Only requests for 1 are counted, and across the
  // camera's life, so a camera built outside its loader needs two such requests before writes are
  // accepted.
  int SetBSLMode(uint8_t mode) override {
    modes.push_back(mode);
    // The loader answers after a second switch only, as a module whose
    // first request found the application busy.
    if (mode == 1 && ++entries >= 2) bslMode = 1;
    if (mode == 0) bslMode = 0;
    return 0;
  }

  // A one-byte read of register 0xBB is the loader probe: it fails outside loader mode and
  // otherwise answers 0x51. Any other read drains the queued answer from the front; asking for
  // more than is queued fails and consumes nothing.
  int GenericI2CRead(uint8_t, uint8_t regLength, uint32_t reg, uint16_t length,
                     uint8_t* buffer) override {
    if (regLength == 1 && reg == 0xBB) {
      if (bslMode != 1) return -1;
      *buffer = 0x51;
      return 0;
    }
    if (answer.size() < length) return -1;
    for (uint16_t i = 0; i < length; ++i) buffer[i] = answer[i];
    answer.erase(answer.begin(), answer.begin() + length);
    return 0;
  }

  // Writes need a two-byte register and loader mode, otherwise -1 and nothing is recorded. The
  // register's high then low byte start the packet: a header byte, a little-endian core length,
  // the core, then the core's little-endian Jam32 CRC. A 128-byte program chunk has a 133-byte
  // core (command, address, data) and a 140-byte packet.
  int GenericI2CWrite(uint8_t, uint8_t regLength, uint32_t reg, uint16_t length,
                      const uint8_t* data) override {
    if (regLength != 2 || bslMode != 1) return -1;
    std::vector<uint8_t> packet{static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    packet.insert(packet.end(), data, data + length);
    const uint16_t core = ox::LoadLittle16(packet.data() + 1);
    EXPECT_EQ(packet.size(), core + 7U);
    const ox::ByteSpan coreBytes(packet.data() + 3, core);
    EXPECT_EQ(ox::LoadLittle32(packet.data() + 3 + core),
              ox::formats::ComputeCrc(ox::formats::CrcKind::Jam32, coreBytes));
    const uint8_t command = coreBytes[0];
    // Fields the core is too short to hold read as 0.
    const uint32_t address = core >= 5 ? ox::LoadLittle32(coreBytes.data() + 1) : 0;
    const uint32_t second = core >= 9 ? ox::LoadLittle32(coreBytes.data() + 5) : 0;
    // For a program packet the second field is the data size: a 133-byte core gives 128, a 49-byte
    // core gives 44.
    sent.push_back({command, core, address, command == 0x20 ? core - 5U : second});
    // Each packet replaces any unread answer, so the client can only read the reply to its latest
    // packet, starting with the acknowledgement byte.
    answer.clear();
    answer.push_back(0);  // acknowledged
    switch (command) {
      // Program: the data after the four address bytes lands in flash at that address, then a
      // status is queued.
      case 0x20:
        std::copy(coreBytes.begin() + 5, coreBytes.end(), flash.begin() + address);
        Status();
        break;
      case 0x21: Status(); break;
      // The erase end is inclusive: an end of 0x1F7FF clears up to and including 0x1F7FF, leaving
      // 0x1F800 untouched.
      case 0x23:
        std::fill(flash.begin() + address, flash.begin() + second + 1, 0xFF);
        Status();
        break;
      // Verification: a reply of 0x32 and the little-endian CRC of `second` bytes of flash from
      // the address, which the client can compare with the image.
      case 0x26: {
        const uint32_t crc = ox::formats::ComputeCrc(ox::formats::CrcKind::Jam32,
                                                     ox::ByteSpan(flash.data() + address, second));
        Respond({0x32, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                 static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)});
        break;
      }
      // Other commands, such as 0x40 that the upgrade test counts, get the acknowledgement alone.
      default: break;
    }
    return 0;
  }

  // The packets with this command byte, in the order they were sent.
  std::vector<Sent> Commands(uint8_t command) const {
    std::vector<Sent> found;
    for (const Sent& s : sent) {
      if (s.command == command) found.push_back(s);
    }
    return found;
  }

  std::vector<uint8_t> flash;
  std::vector<Sent> sent;
  std::vector<uint8_t> modes;

 private:
  static cameraInfo Record() {
    cameraInfo record;
    record.interfaceType = OX_CAMERA_INTERFACE_USB;
    record.deviceName = "QBS test module";
    return record;
  }
  void Status() { Respond({0x3B, 0x00}); }
  // Replies are framed like the client's packets: 0x80, the core length as two bytes (low, then
  // 0), the core and four CRC bytes.
  void Respond(std::vector<uint8_t> core) {
    answer.insert(answer.end(), {0x80, static_cast<uint8_t>(core.size()), 0});
    answer.insert(answer.end(), core.begin(), core.end());
    answer.insert(answer.end(), 4, 0);  // CRC, which the client does not check
  }

  uint8_t bslMode = 0;
  int entries = 0;
  std::deque<uint8_t> answer;
};

// A TI image: control at 0, boot data at 0x4000, product information at
// 0x1FC00 and calibration at 0x1F800 (lengths 0 for none).
ModuleImage TiImage(uint32_t controlLen, uint32_t bootdataLen, uint32_t calibrationAddr = 0x1F800,
                    OX_MCU_TYPE kind = OX_MCU_TYPE_TI) {
  // The bytes are a 20-byte header, the control data and then the boot data, matching the file
  // offsets in the layout. The product information and calibration have length 0, so only their
  // addresses matter. The i*7+3 pattern makes a byte copied to the wrong place show.
  ModuleImage image;
  image.kind = kind;
  image.layout.control = {0, controlLen, 20};
  image.layout.bootdata = {0x4000, bootdataLen, 20 + controlLen};
  image.layout.productInfo = {0x1FC00, 0, 20 + controlLen + bootdataLen + 8};
  image.layout.calibration = {calibrationAddr, 0, 0};
  image.bytes.resize(20 + controlLen + bootdataLen);
  for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return image;
}

class TiLoader : public testing::Test {
 protected:
  void SetUp() override {
    // Virtual time: the loader's waits cost nothing.
    ox::platform::Install(ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{}));
  }
};

TEST_F(TiLoader, ASectionGoesOutIn128BytePacketsAndReportsItsShareOfProgress) {
  LoaderCamera camera(true);
  const ModuleImage image = TiImage(300, 0);
  int32_t state = kLoaderEnteredByMode;
  OxZEPSTIFirmwareUpgrade loader(camera, 0x48, image, state);
  std::vector<int> seen;
  ox::firmware::Progress progress([&](int p) { seen.push_back(p); });
  progress.AddStep(50);
  progress.AddStep(50);
  ASSERT_EQ(loader.ProgramSectionRevA(0x100, 300, 20, progress.Child()), 0);
  const auto programs = camera.Commands(0x20);
  ASSERT_EQ(programs.size(), 3U);
  const uint32_t addresses[] = {0x100, 0x180, 0x200};
  const uint16_t cores[] = {133, 133, 49};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(programs[i].address, addresses[i]);
    EXPECT_EQ(programs[i].coreLength, cores[i]);
  }
  EXPECT_EQ(seen, (std::vector<int>{21, 42, 50}));
  EXPECT_TRUE(
      std::equal(image.bytes.begin() + 20, image.bytes.end(), camera.flash.begin() + 0x100));
}

// The camera starts outside its loader, so the upgrade has to request mode 1 twice. 0x18000 bytes
// of boot data at 0x4000 are verified as 0x10000 bytes at 0x4000, then the remaining 0x8000 at
// 0x14000.
TEST_F(TiLoader, AnUpgradeWritesBothSectionsVerifiesThemInPiecesAndStartsTheApplication) {
  LoaderCamera camera(false);
  const ModuleImage image = TiImage(0x300, 0x18000);
  int32_t state = kLoaderEnteredByMode;
  OxZEPSTIFirmwareUpgrade loader(camera, 0x48, image, state);
  std::vector<int> seen;
  ASSERT_EQ(loader.UpdateSensorFirmwareRevA([&](int p) { seen.push_back(p); }), 0);

  EXPECT_TRUE(
      std::equal(image.bytes.begin() + 20, image.bytes.begin() + 20 + 0x300, camera.flash.begin()));
  EXPECT_TRUE(std::equal(image.bytes.begin() + 20 + 0x300, image.bytes.end(),
                         camera.flash.begin() + 0x4000));
  const auto erases = camera.Commands(0x23);
  ASSERT_EQ(erases.size(), 1U);
  EXPECT_EQ(erases[0].address, 0U);
  EXPECT_EQ(erases[0].second, 0x1F7FFU);  // below the calibration block
  // Control twice (the first check is not counted), then boot data in two
  // pieces.
  const auto verifies = camera.Commands(0x26);
  ASSERT_EQ(verifies.size(), 4U);
  EXPECT_EQ(verifies[2].address, 0x4000U);
  EXPECT_EQ(verifies[2].second, 0x10000U);
  EXPECT_EQ(verifies[3].address, 0x14000U);
  EXPECT_EQ(verifies[3].second, 0x8000U);
  // Switched into the loader: the application is started, the mode left.
  EXPECT_EQ(camera.Commands(0x40).size(), 1U);
  EXPECT_EQ(camera.modes.back(), 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// A module found in its loader keeps `state` and gets neither the start command 0x40 nor any 0x12
// packet.
TEST_F(TiLoader, AModuleAlreadyInItsLoaderIsNotSwitchedAndNotStarted) {
  LoaderCamera camera(true);
  const ModuleImage image = TiImage(0x80, 0x80);
  int32_t state = kLoaderEnteredByMode;
  OxZEPSTIFirmwareUpgrade loader(camera, 0x48, image, state);
  ASSERT_EQ(loader.UpdateSensorFirmwareRevA({}), 0);
  EXPECT_EQ(state, kLoaderEnteredByMode);
  EXPECT_TRUE(camera.Commands(0x40).empty());
  EXPECT_TRUE(camera.Commands(0x12).empty());
}

// The erase ends one byte below the calibration address, or below the product information when
// there is no calibration, or at the end of the 128 KiB flash, 0x1FFFF, when there is neither.
TEST_F(TiLoader, TheFirmwareEraseEndsBelowTheCalibrationOrProductInformation) {
  struct Case {
    uint32_t calibration;
    uint32_t productInfo;
    uint32_t end;
  };
  const Case cases[] = {{0x1F800, 0x1FC00, 0x1F7FF}, {0, 0x1FC00, 0x1FBFF}, {0, 0, 0x1FFFF}};
  for (const Case& c : cases) {
    LoaderCamera camera(true);
    ModuleImage image = TiImage(0x10, 0x10, c.calibration);
    image.layout.productInfo.address = c.productInfo;
    int32_t state = kLoaderEnteredByMode;
    OxZEPSTIFirmwareUpgrade loader(camera, 0x48, image, state);
    ASSERT_EQ(loader.UpdateSensorFirmwareRevA({}), 0);
    const auto erases = camera.Commands(0x23);
    ASSERT_EQ(erases.size(), 1U);
    EXPECT_EQ(erases[0].second, c.end) << std::hex << c.calibration << " " << c.productInfo;
  }
}

// Empty `modes` and `sent` show these checks run before any mode request or packet. 0x100 bytes at
// 0x1F780 end at 0x1F87F, past the erase end of 0x1F7FF. Calibration at 0x800 below control at
// 0x1000 leaves no range to erase.
TEST_F(TiLoader, ImagesItCannotWriteAreRefusedBeforeTheModuleIsSwitched) {
  struct Case {
    const char* name;
    ModuleImage image;
  };
  ModuleImage pastErase = TiImage(0x10, 0x100);
  pastErase.layout.bootdata.address = 0x1F780;  // ends past 0x1F7FF, where the erase ends
  ModuleImage calibrationBelowControl = TiImage(0x10, 0x10);
  calibrationBelowControl.layout.control.address = 0x1000;
  calibrationBelowControl.layout.calibration.address = 0x800;
  const Case cases[] = {
      {"built for the NXP part", TiImage(0x10, 0x10, 0x1F800, OX_MCU_TYPE_NXP)},
      {"boot data past the erase", pastErase},
      {"no erase range", calibrationBelowControl},
  };
  for (const Case& c : cases) {
    LoaderCamera camera(false);
    int32_t state = kLoaderEnteredByMode;
    OxZEPSTIFirmwareUpgrade loader(camera, 0x48, c.image, state);
    EXPECT_EQ(loader.UpdateSensorFirmwareRevA({}), OxZEPSTIFirmwareUpgrade::kIncompatible)
        << c.name;
    EXPECT_TRUE(camera.modes.empty()) << c.name;
    EXPECT_TRUE(camera.sent.empty()) << c.name;
  }
}

}  // namespace
