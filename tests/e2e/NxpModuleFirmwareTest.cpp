// The NXP microcontroller of the built-in board's QBM camera (module
// firmware 24.07.01.00), upgraded and flashed through the public entry
// points over the USB bridge's tunnel: the flash file in the state folder
// after an upgrade, the loader at its own address, every loader fault a
// failure code with the module recoverable by another upgrade, the images
// refused before the module is touched, and the calibration and
// product-information sections.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "e2e/ModuleFirmwareBoard.h"
#include "firmware/module/OxZEPSFirmwareUpgrade.h"
#include "firmware/module/nxp/OxZEPSNXPFirmwareUpgrade.h"
#include "virtual/Board.h"
#include "virtual/modules/ModuleFirmware.h"
#include "virtual/modules/QbsModule.h"

namespace {

// The QBM camera's list position on the built-in board, after its three
// MIPI cameras.
constexpr int kQbm = 6;
const char* const kFlashFile = "uvc-2b03-0821-QBM000042-module.flash";
const char* const kQbmNode = "/dev/video6";

// An upgrade image for the QBM module: the boot sectors as the factory
// wrote them, a 12 KiB application at 0x800 reporting `version`, 8 KiB of
// boot data at 0x8000, product information and calibration where the NXP
// part keeps them.
ox::virt::FirmwareImageContents NxpContents(std::array<uint8_t, 4> version) {
  ox::virt::FirmwareImageContents contents;
  contents.version = version;
  contents.control = ox::virt::NxpBootSectors();
  const auto application = ox::virt::BuildApplication(version, 1, 1, 0x3000, 0x8000);
  contents.control.insert(contents.control.end(), application.begin(), application.end());
  contents.bootdataAddress = 0x8000;
  contents.bootdata.resize(0x2000);
  for (size_t i = 0; i < contents.bootdata.size(); ++i) {
    contents.bootdata[i] = static_cast<uint8_t>(i * 7 + version[3]);
  }
  contents.productInfoAddress = 0x3FC00;
  contents.productInfo.assign(256, 0);
  const std::string name = "QBM-AR0821 test module";
  std::copy(name.begin(), name.end(), contents.productInfo.begin());
  contents.calibrationAddress = 0x3F800;
  ox::virt::CalibrationSettings calibration;
  calibration.width = 3840;
  calibration.height = 2160;
  contents.calibration = ox::virt::BuildCalibrationBlock(calibration);
  return contents;
}

class NxpModuleFirmwareTest : public ModuleFirmwareBoard {
 protected:
  NxpModuleFirmwareTest()
      : ModuleFirmwareBoard(kQbm, "      header: {product-name: QBM-AR0821, sensor-type: 0x0821}\n",
                            kFlashFile, 0x40000) {}

  void Build(const std::string& keys = "") { BuildWith(keys); }

  // A factory-fresh module for the next board.
  void ForgetState() {
    camera.reset();
    for (const auto& entry : std::filesystem::directory_iterator(state.Path())) {
      std::filesystem::remove_all(entry.path());
    }
  }

  // Whether anything switched the module's loader line since the bridge's
  // log was cleared.
  bool LoaderRequested() {
    auto module = ox::virt::FindQbsModule(*board, kQbmNode);
    for (const auto& request : module->Bridge().Log()) {
      if (request.selector == 12) return true;
    }
    return false;
  }
};

TEST_F(NxpModuleFirmwareTest, AnUpgradeFindsTheLoaderWhereItAnswersAndTheModuleRunsTheNewVersion) {
  // The ROM loader takes over the module's address, or answers at its own.
  for (const std::string keys : {"", "      loader-address: 0x10\n"}) {
    SCOPED_TRACE(keys);
    ForgetState();
    Build(keys);
    EXPECT_EQ(Version(), "24.07.01.00");
    const auto contents = NxpContents({24, 12, 3, 4});
    std::vector<int> progress;
    ASSERT_EQ(
        OxUpgradeSensorFW(camera, WriteImage(contents), [&](int p) { progress.push_back(p); }), 0)
        << log.Text();
    EXPECT_TRUE(HoldsSections(contents));
    EXPECT_EQ(Version(), "24.12.03.04");
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (int point : {0, 30, 50, 80, 99, 100}) {
      EXPECT_NE(std::find(progress.begin(), progress.end(), point), progress.end()) << point;
    }
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(log.Contains("Get Max Packet Size done. Size: 32"));
    // The calibration the factory wrote is left alone.
    ox::virt::CalibrationSettings factoryCalibration;
    EXPECT_EQ(Flash().substr(0x3F800, 0x400),
              Bytes(ox::virt::BuildCalibrationBlock(factoryCalibration)));
  }
}

TEST_F(NxpModuleFirmwareTest, TheShippedSampleImageUpgradesTheBuiltInModule) {
  Build();
  const std::string sample =
      std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + ox::virt::kSampleNxpFirmwareImage;
  ASSERT_EQ(OxUpgradeSensorFW(camera, sample, {}), 0) << log.Text();
  EXPECT_EQ(Version(), "24.12.01.02");
  std::string product, color;
  ASSERT_EQ(OxCheckProduct(camera, product, color), 0);
  EXPECT_EQ(product, "ZEPM-AR0821");
}

struct LoaderFault {
  const char* faults;
  int result;
  const char* message;
};

void PrintTo(const LoaderFault& fault, std::ostream* out) {
  *out << fault.faults;
}

const LoaderFault kLoaderFaults[] = {
    // The loader's third answer (a property response) is damaged.
    {"loader-corrupt-answer: 3", -6, "Verification CRC"},
    // The acknowledgement of a data packet of the application.
    {"loader-corrupt-answer: 100", -8, "Check ack failed"},
    // A data packet read back from the application.
    {"loader-corrupt-answer: 600", -9, "Verification CRC"},
    // A packet the host sends is refused (5A A2).
    {"loader-corrupt-packet: 3", -6, "response[1]: 0xa2"},
    {"loader-corrupt-packet: 60", -8, "Check ack failed response[1] = 0xa2"},
    // The module stops answering at the first data packet after the erase.
    {"loader-drop-at-program: 1", -8, "I2C write failed on attempt 3/3"},
    // The flash reads back wrong where the application starts.
    {"loader-failing-verify: {count: 1, skip: 20}", -9, "Verification data failed at index 128"},
};

// Each fault in a process of its own: a whole upgrade and a recovery each.
class NxpLoaderFaultTest : public NxpModuleFirmwareTest,
                           public testing::WithParamInterface<LoaderFault> {};

TEST_P(NxpLoaderFaultTest, FailsTheUpgradeAndAnotherUpgradeRecovers) {
  const LoaderFault& fault = GetParam();
  Build("      faults: {" + std::string(fault.faults) + "}\n");
  const auto contents = NxpContents({24, 12, 3, 4});
  const std::string image = WriteImage(contents);
  EXPECT_EQ(OxUpgradeSensorFW(camera, image, {}), fault.result);
  EXPECT_TRUE(log.Contains(fault.message)) << log.Text();
  ASSERT_EQ(OxUpgradeSensorFW(camera, image, {}), 0) << log.Text();
  EXPECT_TRUE(HoldsSections(contents));
  EXPECT_EQ(Version(), "24.12.03.04");
}

INSTANTIATE_TEST_SUITE_P(Faults, NxpLoaderFaultTest, testing::ValuesIn(kLoaderFaults));

TEST_F(NxpModuleFirmwareTest, AnotherProcessRecoversAModuleLeftInItsLoader) {
  Build("      faults: {loader-drop-at-program: 200}\n");
  const auto contents = NxpContents({24, 12, 3, 4});
  const std::string image = WriteImage(contents);
  ASSERT_EQ(OxUpgradeSensorFW(camera, image, {}), -8);
  // A new board on the same state folder: the next process, which finds
  // no application answering and tries the TI loader first.
  camera.reset();
  Build();
  EXPECT_EQ(Version(), "unreadable");
  ASSERT_EQ(OxUpgradeSensorFW(camera, image, {}), 0) << log.Text();
  EXPECT_TRUE(log.Contains("Upgrade firmware in recovery mode."));
  EXPECT_TRUE(HoldsSections(contents));
  EXPECT_EQ(Version(), "24.12.03.04");
}

TEST_F(NxpModuleFirmwareTest, UnusableImagesAndPacketSizesAreRefusedBeforeAnythingIsWritten) {
  auto shortControl = NxpContents({24, 12, 3, 4});
  shortControl.control.resize(0x700);  // not even the boot sectors
  auto ti = NxpContents({24, 12, 3, 4});
  ti.productInfoAddress = 0x1FC00;
  auto outside = NxpContents({24, 12, 3, 4});
  outside.bootdataAddress = 0x3F000;  // over the calibration area
  struct Case {
    const char* name;
    std::string keys;
    ox::virt::FirmwareImageContents contents;
    int result;
    bool loaderEntered;
  };
  const Case cases[] = {
      {"built for the TI part", "", ti, -4, false},
      {"control section shorter than the boot sectors", "", shortControl, -4, false},
      {"boot data over the calibration", "", outside, -4, false},
      {"loader reports packets of 0 bytes", "      loader-packet-size: 0\n",
       NxpContents({24, 12, 3, 4}), -6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.keys);
    auto module = ox::virt::FindQbsModule(*board, kQbmNode);
    module->Bridge().ClearLog();
    EXPECT_EQ(OxUpgradeSensorFW(camera, WriteImage(c.contents), {}), c.result) << log.Text();
    EXPECT_EQ(LoaderRequested(), c.loaderEntered);
    EXPECT_EQ(Flash(), "");               // the factory flash, never written
    EXPECT_EQ(Version(), "24.07.01.00");  // running its application
  }
}

TEST_F(NxpModuleFirmwareTest, CalibrationAndProductInformationRoundTrip) {
  Build();
  OxIntrinsics written{};
  written.width = 1280;
  written.height = 800;
  written.focalLengthX = 700.5F;
  written.focalLengthY = 701.25F;
  written.principalPointX = 640.5F;
  written.principalPointY = 400.25F;
  written.radialK1 = -0.5F;
  ASSERT_EQ(OxWriteIntrinsics(camera, written), 0) << log.Text();
  OxIntrinsics read{};
  ASSERT_EQ(OxGetIntrinsics(camera, read), 0);
  EXPECT_EQ(read.width, 1280);
  EXPECT_EQ(read.focalLengthY, 701.25F);
  EXPECT_EQ(read.radialK1, -0.5F);
  // Only the calibration sector was erased: the product information after
  // it is as it was (erased at the factory).
  EXPECT_EQ(Flash().substr(0x3FC00), std::string(0x400, '\xFF'));

  const auto contents = NxpContents({24, 12, 3, 4});
  const std::string image = WriteImage(contents);
  ASSERT_EQ(OxFlashProductInfo(camera, image), 0) << log.Text();
  EXPECT_EQ(Flash().substr(0x3FC00, contents.productInfo.size()), Bytes(contents.productInfo));
  ASSERT_EQ(OxWriteIntrinsicsFromBinary(camera, image), 0) << log.Text();
  EXPECT_EQ(Flash().substr(0x3F800, 0x400), Bytes(contents.calibration));
  ASSERT_EQ(OxGetIntrinsics(camera, read), 0);
  EXPECT_EQ(read.width, 3840);
  EXPECT_EQ(Version(), "24.07.01.00");  // the application runs again
}

TEST_F(NxpModuleFirmwareTest, SectionErasesNeedAKnownRange) {
  Build();
  auto* module = dynamic_cast<OxOrvaneCamera*>(camera.get());
  ASSERT_TRUE(module);
  OxZEPSFirmwareUpgrade firmware(*module, 0x48);
  EXPECT_EQ(firmware.CleanSensorFW(OX_FLASH_FW_TYPE_PRODUCT_INFO), -1);
  EXPECT_TRUE(log.Contains("Upgrade instance not initialized."));
  const auto contents = NxpContents({24, 12, 3, 4});
  ASSERT_EQ(firmware.FlashProductInfo(WriteImage(contents)), 0) << log.Text();
  ASSERT_EQ(firmware.CleanSensorFW(OX_FLASH_FW_TYPE_PRODUCT_INFO), 0) << log.Text();
  EXPECT_EQ(Flash().substr(0x3FC00), std::string(0x400, '\xFF'));
  EXPECT_EQ(Version(), "24.07.01.00");

  // A calibration section whose product-information area is unknown has
  // no end: refused before the loader is entered, never a wrapped length.
  ox::firmware::ModuleImage calibrationOnly;
  calibrationOnly.kind = OX_MCU_TYPE_NXP;
  calibrationOnly.bytes.assign(0x400, 0x5A);
  calibrationOnly.layout.calibration = {0x3F800, 0x400, 0};
  auto qbm = ox::virt::FindQbsModule(*board, kQbmNode);
  qbm->Bridge().ClearLog();
  OxZEPSNXPFirmwareUpgrade loader(*module, 0x48, calibrationOnly);
  EXPECT_EQ(loader.FlashSectionRevB(OX_FLASH_FW_TYPE_CALIBRATION), -1);
  EXPECT_FALSE(LoaderRequested());
  EXPECT_TRUE(log.Contains("has no flash range to erase for this image."));
}

}  // namespace
