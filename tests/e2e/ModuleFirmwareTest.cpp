// The module microcontroller of the built-in board's QBS camera (TI part,
// firmware 24.07.01.01), driven through the public entry points: upgrades
// whose result is read back from the module's flash file in the state
// folder, the loader faults a board file arms (each a failure code, and the
// module recoverable by a second upgrade), the images refused before the
// module is touched, the product check, intrinsics and product information.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "e2e/ModuleFirmwareBoard.h"
#include "firmware/module/OxZEPSFirmwareUpgrade.h"
#include "virtual/Board.h"
#include "virtual/modules/ModuleFirmware.h"
#include "virtual/modules/QbsModule.h"

namespace {

// List positions on the built-in board, after its three MIPI cameras.
constexpr int kQbs = 4;
constexpr int kQbm = 6;
const char* const kFlashFile = "uvc-2b03-0c31-ABC123456-module.flash";

// An upgrade image for the QBS module: a 12 KiB application reporting
// `version`, 8 KiB of boot data at 0x4000, product information, calibration.
ox::virt::FirmwareImageContents Contents(std::array<uint8_t, 4> version) {
  ox::virt::FirmwareImageContents contents;
  contents.version = version;
  contents.control = ox::virt::BuildApplication(version, 0, 1, 0x3000);
  contents.bootdataAddress = 0x4000;
  contents.bootdata.resize(0x2000);
  for (size_t i = 0; i < contents.bootdata.size(); ++i) {
    contents.bootdata[i] = static_cast<uint8_t>(i * 13 + version[3]);
  }
  contents.productInfo.assign(256, 0);
  const std::string name = "QBS-AR0234 test module";
  std::copy(name.begin(), name.end(), contents.productInfo.begin());
  ox::virt::CalibrationSettings calibration;
  calibration.width = 1280;
  calibration.focalLength = {900.5F, 901.25F};
  contents.calibration = ox::virt::BuildCalibrationBlock(calibration);
  return contents;
}

class ModuleFirmwareTest : public ModuleFirmwareBoard {
 protected:
  ModuleFirmwareTest()
      : ModuleFirmwareBoard(kQbs, "      header: {product-name: QBS-AR0234}\n", kFlashFile,
                            0x20000) {}

  // The board with `faults` (a flow mapping's entries) armed on the QBS
  // module.
  void Build(const std::string& faults = "") {
    BuildWith(extraModuleKeys + (faults.empty() ? "" : "      faults: {" + faults + "}\n"));
  }

  std::string extraModuleKeys;
};

TEST_F(ModuleFirmwareTest, AnUpgradePutsTheSectionsInFlashAndTheModuleRunsTheNewVersion) {
  Build();
  EXPECT_EQ(Version(), "24.07.01.01");
  const auto contents = Contents({24, 12, 3, 4});
  std::vector<int> progress;
  ASSERT_EQ(OxUpgradeSensorFW(camera, WriteImage(contents), [&](int p) { progress.push_back(p); }),
            0)
      << log.Text();
  EXPECT_TRUE(HoldsSections(contents));
  EXPECT_EQ(Version(), "24.12.03.04");
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100);
  // The application runs again: the exposure mode its version allows is taken.
  EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, 2), 0);
}

TEST_F(ModuleFirmwareTest, TheShippedSampleImageUpgradesTheBuiltInModule) {
  Build();
  const std::string sample =
      std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + ox::virt::kSampleFirmwareImage;
  ASSERT_EQ(OxUpgradeSensorFW(camera, sample, {}), 0) << log.Text();
  EXPECT_EQ(Version(), "24.12.01.02");
}

TEST_F(ModuleFirmwareTest, EveryLoaderFaultFailsTheUpgradeAndASecondUpgradeRecovers) {
  struct Case {
    const char* faults;
    int result;
  };
  const Case cases[] = {
      {"loader-drop-at-program: 20", -8},
      {"loader-corrupt-packet: 30", -8},
      {"loader-refuse-password: 1", -7},
      {"loader-failing-verify: {count: 2}", -9},
      {"loader-failing-verify: {count: 1, skip: 2}", -9},  // the boot data's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    Build(c.faults);
    const auto contents = Contents({24, 12, 3, 4});
    const std::string image = WriteImage(contents);
    EXPECT_EQ(OxUpgradeSensorFW(camera, image, {}), c.result);
    // Whatever the application's flash holds now, no version gate takes it
    // for one that allows more.
    EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, 2), -1);
    ASSERT_EQ(OxUpgradeSensorFW(camera, image, {}), 0) << log.Text();
    EXPECT_TRUE(HoldsSections(contents));
    EXPECT_EQ(Version(), "24.12.03.04");
  }
}

TEST_F(ModuleFirmwareTest, AnotherProcessRecoversAModuleLeftInItsLoader) {
  Build("loader-drop-at-program: 5");
  const auto contents = Contents({24, 12, 3, 4});
  const std::string image = WriteImage(contents);
  ASSERT_LT(OxUpgradeSensorFW(camera, image, {}), 0);
  // A new board on the same state folder: the next process.
  camera.reset();
  Build();
  EXPECT_EQ(Version(), "unreadable");
  ASSERT_EQ(OxUpgradeSensorFW(camera, image, {}), 0) << log.Text();
  EXPECT_TRUE(HoldsSections(contents));
  EXPECT_EQ(Version(), "24.12.03.04");
}

TEST_F(ModuleFirmwareTest, UnusableImagesAreRefusedBeforeTheModuleIsTouched) {
  Build();
  auto overrun = Bytes(ox::virt::BuildFirmwareImage(Contents({24, 12, 3, 4})));
  overrun.resize(20 + 0x3000 + 0x100);  // boot data cut short
  auto nxp = Contents({24, 12, 3, 4});
  nxp.productInfoAddress = 0x3FC00;
  struct Case {
    const char* name;
    std::string path;
    int result;
  };
  const Case cases[] = {
      {"missing", files.Path() + "/none.bin", -2},
      {"shorter than its header", files.Write("short.bin", std::string(19, '\x01')), -2},
      {"sections past its end", files.Write("overrun.bin", overrun), -2},
      {"another address of product information",
       files.Write("odd.bin",
                   [] {
                     auto odd = Contents({24, 12, 3, 4});
                     odd.productInfoAddress = 0x10000;
                     return Bytes(ox::virt::BuildFirmwareImage(odd));
                   }()),
       -2},
      // The module's part chooses the loader, which refuses an image for
      // the other part.
      {"built for the NXP part", WriteImage(nxp, "nxp.bin"), -4},
  };
  auto module = ox::virt::FindQbsModule(*board, "/dev/video2");
  ASSERT_TRUE(module);
  for (const Case& c : cases) {
    module->Bridge().ClearLog();
    EXPECT_EQ(OxUpgradeSensorFW(camera, c.path, {}), c.result) << c.name;
    for (const auto& request : module->Bridge().Log()) {
      EXPECT_NE(request.selector, 12) << c.name << ": loader mode requested";
    }
    EXPECT_EQ(Flash(), "") << c.name;  // the factory flash, never written
    EXPECT_EQ(Version(), "24.07.01.01") << c.name;
  }
}

TEST_F(ModuleFirmwareTest, TheProductCheckNamesTheProductOrSaysWhyNot) {
  struct Case {
    const char* keys;
    int result;
    const char* product;
    const char* color;
    const char* message;
  };
  const Case cases[] = {
      {"", 0, "ZEPS-AR0234", "C", "The board is ZEPS_T (ID: 0x01)"},
      {"      sensor: {customer-id: 0x0432}\n", 0, "ZEPS-AR0234", "M", ""},
      {"      product-check-status: 0x0102\n", -1, "", "", "Check SID status fail, error = 0x0102"},
      {"      sensor: {chip-id: 0x1234}\n", -1, "", "", "Unknown sensor chip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    extraModuleKeys = c.keys;
    Build();
    std::string product = "untouched", color = "untouched";
    EXPECT_EQ(OxCheckProduct(camera, product, color), c.result);
    EXPECT_EQ(product, c.result == 0 ? c.product : "untouched");
    EXPECT_EQ(color, c.result == 0 ? c.color : "untouched");
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
  }
}

TEST_F(ModuleFirmwareTest, AnNxpModuleWithItsImuIsAZepm) {
  Build();
  auto qbm = OxInitialCameraDevice(kQbm);
  ASSERT_EQ(OxOpen(qbm), 0);
  std::string product, color;
  ASSERT_EQ(OxCheckProduct(qbm, product, color), 0);
  EXPECT_EQ(product, "ZEPM-AR0821");
  OX_MCU_TYPE mcu = OX_MCU_TYPE_UNKNOWN;
  ASSERT_EQ(OxGetMCUType(qbm, mcu), 0);
  EXPECT_EQ(mcu, OX_MCU_TYPE_NXP);
}

TEST_F(ModuleFirmwareTest, IntrinsicsAndProductInformationRoundTrip) {
  Build();
  OxIntrinsics written{};
  written.width = 3840;
  written.height = 2160;
  written.focalLengthX = 2800.125F;
  written.focalLengthY = 2799.5F;
  written.principalPointX = 1919.75F;
  written.principalPointY = 1080.25F;
  written.radialK1 = -0.25F;
  written.radialK2 = 0.0625F;
  written.radialK3 = -0.001F;
  written.tangentialP1 = 0.0002F;
  written.tangentialP2 = -0.0003F;
  ASSERT_EQ(OxWriteIntrinsics(camera, written), 0) << log.Text();
  OxIntrinsics read{};
  ASSERT_EQ(OxGetIntrinsics(camera, read), 0);
  EXPECT_EQ(read.valid, 1);
  read.valid = written.valid;
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
  ox::virt::CalibrationSettings settings;
  settings.width = 3840;
  settings.height = 2160;
  settings.focalLength = {2800.125F, 2799.5F};
  settings.principalPoint = {1919.75F, 1080.25F};
  settings.radial = {-0.25F, 0.0625F, -0.001F};
  settings.tangential = {0.0002F, -0.0003F};
  EXPECT_EQ(Flash().substr(0x1F800, 0x400), Bytes(ox::virt::BuildCalibrationBlock(settings)));

  // From an image: its calibration and its product information.
  const auto contents = Contents({24, 12, 3, 4});
  const std::string image = WriteImage(contents);
  ASSERT_EQ(OxWriteIntrinsicsFromBinary(camera, image), 0) << log.Text();
  ASSERT_EQ(OxGetIntrinsics(camera, read), 0);
  EXPECT_EQ(read.width, 1280);
  EXPECT_EQ(read.focalLengthY, 901.25F);
  ASSERT_EQ(OxFlashProductInfo(camera, image), 0) << log.Text();
  EXPECT_EQ(Flash().substr(0x1FC00, contents.productInfo.size()), Bytes(contents.productInfo));
  EXPECT_EQ(Flash().substr(0x1F800, 0x400), Bytes(contents.calibration));
  // The application was left as it was.
  EXPECT_EQ(Version(), "24.07.01.01");

  // A width the module cannot keep is refused, not cut to 16 bits.
  written.width = 70000;
  EXPECT_EQ(OxWriteIntrinsics(camera, written), -1);
  ASSERT_EQ(OxGetIntrinsics(camera, read), 0);
  EXPECT_EQ(read.width, 1280);
}

TEST_F(ModuleFirmwareTest, ASectionOfTheLastImageIsErasedOnRequest) {
  Build();
  auto* module = dynamic_cast<OxOrvaneCamera*>(camera.get());
  ASSERT_TRUE(module);
  OxZEPSFirmwareUpgrade firmware(*module, 0x48);
  EXPECT_EQ(firmware.CleanSensorFW(OX_FLASH_FW_TYPE_PRODUCT_INFO), -1);
  EXPECT_TRUE(log.Contains("Upgrade instance not initialized."));
  const auto contents = Contents({24, 12, 3, 4});
  ASSERT_EQ(firmware.FlashProductInfo(WriteImage(contents)), 0) << log.Text();
  ASSERT_EQ(Flash().substr(0x1FC00, contents.productInfo.size()), Bytes(contents.productInfo));
  ASSERT_EQ(firmware.CleanSensorFW(OX_FLASH_FW_TYPE_PRODUCT_INFO), 0) << log.Text();
  EXPECT_EQ(Flash().substr(0x1FC00, contents.productInfo.size()),
            std::string(contents.productInfo.size(), '\xFF'));
  EXPECT_EQ(Version(), "24.07.01.01");  // the application runs again
}

}  // namespace
