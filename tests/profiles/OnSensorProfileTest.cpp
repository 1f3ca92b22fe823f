// The profile a module keeps in its store, through the public API on the
// QBS and QBM cameras of the built-in board: read back as a profile that
// loads and applies without changing a register, the flag, the checks of
// the record and the gates in front of it.
#include <rapidjson/document.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "e2e/MakerBoard.h"

namespace {

using maker_test::kQbm;
using maker_test::kQbs;
using maker_test::MakerBoard;

// Board fixture for the profile store tests, adding two helpers: one replaces a module's stored
// record, the other parses the JSON that the API returns.
class OnSensorProfileTest : public MakerBoard {
 protected:
  // Replaces the module's stored record (as a flash tool would).
  static void StoreRecord(ox::virt::QbsModule& module, const ox::virt::ProfileRecord& record) {
    // The snapshot is taken and restored whole, so only the profile record changes and every
    // register keeps its value.
    ox::virt::ModuleSnapshot snapshot = module.Controller().Snapshot();
    snapshot.profile = record;
    module.Controller().Restore(snapshot);
  }

  // On a parse error this records a test failure but still returns the document, so callers see
  // the failure next to the offending text.
  static rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
  }
};

// What a host can write of the controller and the AP1302 behind it.
struct Settings {
  // Controller bytes in address order: index i stands for address 0x3100 + i, as Difference prints
  // them.
  std::vector<uint8_t> controls;
  // ISP registers keyed by address. Being a map, it compares and prints in address order.
  std::map<uint16_t, uint16_t> isp;
  bool operator==(const Settings& other) const {
    return controls == other.controls && isp == other.isp;
  }
};

// Where two sets of settings differ, for the failure message.
std::string Difference(const Settings& a, const Settings& b) {
  // Only the common length of the two control vectors is compared byte by byte. Index 0x3E
  // differing from 0x10 to 0x18 prints as "0x313E: 10 -> 18".
  std::string text;
  for (size_t i = 0; i < std::min(a.controls.size(), b.controls.size()); ++i) {
    if (a.controls[i] != b.controls[i]) {
      text += fmt::format("0x{:04X}: {:02X} -> {:02X}\n", 0x3100 + i, a.controls[i], b.controls[i]);
    }
  }
  // Only addresses present in b are walked. One missing from a prints its before value as -1, and
  // one only in a is not reported.
  for (const auto& [address, value] : b.isp) {
    const auto found = a.isp.find(address);
    const int before = found == a.isp.end() ? -1 : found->second;
    if (before != value) text += fmt::format("AP1302 0x{:04X}: {} -> {}\n", address, before, value);
  }
  return text;
}

Settings SettingsOf(ox::virt::QbsModule& module) {
  const auto snapshot = module.Controller().Snapshot();
  return {snapshot.controls, snapshot.isp};
}

TEST_F(OnSensorProfileTest, StoredProfileAppliesBackWithoutChangingARegister) {
  // The same round trip runs on both cameras of the board, each with its own module.
  for (int index : {kQbs, kQbm}) {
    auto camera = Open(index);
    auto& module = Module(index);
    StreamFormat(index, 1280, 720, V4L2_PIX_FMT_UYVY);
    // Every property is set to a value away from its default, so a profile that failed to carry a
    // value back would show up as a changed register.
    for (const auto& [property, value] : std::vector<std::pair<OX_ISP_IMAGE_PROPERTIES, int>>{
             {OX_ISP_BRIGHTNESS, 3},
             {OX_ISP_CONTRAST, 35},
             {OX_ISP_BACKLIGHT_COMPENSATION, -7},
             {OX_ISP_GAMMA, 19},
             {OX_ISP_DIGITAL_ZOOM, 21},
             {OX_ISP_PAN, 7},
             {OX_ISP_TILT, 1},
             {OX_ISP_SHARPNESS, -13},
             {OX_ISP_DENOISE, 11},
             {OX_ISP_SATURATION, 33},
             {OX_ISP_FLICK_MODE, 2},
             {OX_ISP_SPECIAL_EFFECT, 3},
             {OX_ISP_FLIP, 1},
             {OX_ISP_WHITE_BALANCE_MODE, 0},
             {OX_ISP_WHITE_BALANCE_TEMPERATURE, 4100},
             {OX_ISP_TRIGGER_MODE, 1},
             {OX_ISP_EXPOSURE_MODE, 0},
             {OX_ISP_EXPOSURE_TIME, 12345}}) {
      ASSERT_EQ(OxSetISPImageProcessing(camera, property, value), 0) << property << log.Text();
    }
    // The flag is written before the snapshot, so the flag register counts among the settings that
    // must survive the round trip.
    ASSERT_EQ(OxSetOSPProfileFlag(camera, static_cast<OX_OSP_PROFILE_FLAG>(1)), 0);
    OX_OSP_PROFILE_FLAG flag{};
    ASSERT_EQ(OxGetOSPProfileFlag(camera, flag), 0);  // 0x3178 shows the flag from here on
    EXPECT_EQ(flag, 1);
    const Settings before = SettingsOf(module);

    std::string text;
    // Read the stored profile, load it as an ordinary profile, then run both activations.
    // Afterwards no controller byte or ISP register may differ from the snapshot.
    ASSERT_EQ(OxGetOSPProfileConfig(camera, text), 0) << log.Text();
    ASSERT_EQ(OxLoadProfileConfig(camera, text), 0) << text << log.Text();
    EXPECT_EQ(OxActivateProfileStreaming(camera), 0) << log.Text();
    EXPECT_EQ(OxActivateProfileImageProcessing(camera), 0);
    EXPECT_TRUE(SettingsOf(module) == before) << "camera " << index << ":\n"
                                              << Difference(before, SettingsOf(module)) << text;

    // Settings changed since come back with it.
    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_BRIGHTNESS, -8), 0);
    // A second image processing activation reapplies the profile loaded above, so brightness moves
    // back from -8 to its stored value.
    ASSERT_EQ(OxActivateProfileImageProcessing(camera), 0);
    EXPECT_TRUE(SettingsOf(module) == before) << Difference(before, SettingsOf(module));
  }
}

// The read profile starts with fixed root members in a fixed order, and its ISP members follow the
// order listed below rather than alphabetical order.
TEST_F(OnSensorProfileTest, DocumentListsTheMembersInTheirOrder) {
  auto camera = Open(kQbs);
  std::string text;
  ASSERT_EQ(OxGetOSPProfileConfig(camera, text), 0);
  // rfind from position 0 returns 0 only when the text begins with this prefix, so the check is
  // for a prefix, not a substring.
  EXPECT_EQ(text.rfind(R"({"ProfileName":"OSPProfile","ProductName":"","GenerateDate":"",)"
                       R"("ControlMode":"ISP","ProfileVersion":"2","CameraProfile":{"Width":)",
                       0),
            0u)
      << text;
  const auto document = Parse(text);
  std::string isp;
  for (const auto& member : document["ISPProfiles"].GetObject()) {
    isp += std::string(member.name.GetString()) + " ";
  }
  EXPECT_EQ(isp,
            "ExposureTime ExposureMinTime ExposureMaxTime ExposureGain ExposureMode "
            "WhiteBalanceMode WhiteBalanceTemperature Saturation Gamma FlipMode "
            "SpecialEffectMode Zoom Pan Tilt FlickMode JpegQual BacklightCompensation Brightness "
            "Contrast Denoise Sharpness TriggerMode eHDRMode eHDRRatioMin eHDRRatioMax "
            "eHDRAtmWeight eHDRAtmMax eHDRExposureMinNumber eHDRExposureMaxNumber ");
  EXPECT_EQ(document["ISPProfiles"]["Gamma"].GetInt(), 22) << "0x2333 is 2.2";
}

// The record is little-endian: bytes 3 and 4 make width 0x01FF, and bytes 5 and 6 make height
// 0x23. Bytes 0 to 77 sum to 0xFF + 0x01 + 0x23 = 0x0123, while bytes 78 and 79 store 0x0124. The
// mismatch is logged, and the fields are decoded all the same.
TEST_F(OnSensorProfileTest, RecordWithABadChecksumIsStillReadWithAWarning) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  ox::virt::ProfileRecord record{};
  record[3] = 0xFF;  // width 0x01FF
  record[4] = 0x01;
  record[5] = 0x23;  // height 0x23: bytes 0 to 77 sum to 0x0123
  record[78] = 0x24;
  record[79] = 0x01;
  StoreRecord(module, record);
  std::string text;
  ASSERT_EQ(OxGetOSPProfileConfig(camera, text), 0);
  EXPECT_TRUE(log.Contains("Profile checksum mismatch, [0x0123] <-> [0x0124]")) << log.Text();
  const auto document = Parse(text);
  EXPECT_EQ(document["CameraProfile"]["Width"].GetInt(), 0x01FF);
  EXPECT_EQ(document["CameraProfile"]["Height"].GetInt(), 0x23);
}

// A store of all 0xFF is named as erased. Its 78 summed bytes give 78 × 0xFF = 0x4DB2 against the
// stored 0xFFFF, and its pixel format decodes as "NONE".
TEST_F(OnSensorProfileTest, ErasedStoreIsNamedAsSuch) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  ox::virt::ProfileRecord erased;
  erased.fill(0xFF);
  StoreRecord(module, erased);
  std::string text;
  ASSERT_EQ(OxGetOSPProfileConfig(camera, text), 0);
  EXPECT_TRUE(log.Contains("The profile store is erased")) << log.Text();
  EXPECT_TRUE(log.Contains("Profile checksum mismatch, [0x4DB2] <-> [0xFFFF]")) << log.Text();
  EXPECT_EQ(std::string(Parse(text)["CameraProfile"]["PixelFormat"].GetString()), "NONE");
}

TEST_F(OnSensorProfileTest, FlagTravelsThroughTheBridge) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  // The flag value goes into byte 0 of the controller's profile record, and reading it back
  // returns the same 5.
  ASSERT_EQ(OxSetOSPProfileFlag(camera, static_cast<OX_OSP_PROFILE_FLAG>(5)), 0);
  EXPECT_EQ(module.Controller().Profile()[0], 5);
  OX_OSP_PROFILE_FLAG flag{};
  ASSERT_EQ(OxGetOSPProfileFlag(camera, flag), 0);
  EXPECT_EQ(flag, 5);

  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_BRIGHTNESS, 7), 0);
  // A reset writes the reset flag into that same byte and restores the registers, which is why the
  // brightness set just before no longer shows.
  ASSERT_EQ(OxResetOSPProfileConfig(camera), 0) << log.Text();
  EXPECT_EQ(module.Controller().Profile()[0], OX_OSP_PROFILE_FLAG_RESET);
  EXPECT_EQ(module.Controller().Word(0x313E), 0x1000) << "brightness back to its default 0";
}

// The module reports exactly the boundary version, and the profile read is allowed for it.
TEST_F(OnSensorProfileTest, FirmwareAtTheFirstVersionThatKeepsProfilesPasses) {
  std::string version;
  auto qbm = Open(kQbm);
  ASSERT_EQ(OxGetZEPSFirmwareVersion(qbm, version), 0);
  ASSERT_EQ(version, "24.07.01.00");
  std::string text;
  EXPECT_EQ(OxGetOSPProfileConfig(qbm, text), 0) << log.Text();
}

}  // namespace
