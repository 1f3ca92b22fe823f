// Camera profiles through the public API on the QBS camera of the built-in
// board: what a load accepts and refuses, and what each activation writes
// to the module controller.
#include <algorithm>
#include <string>
#include <vector>

#include "e2e/MakerBoard.h"
#include "profiles/ProfileText.h"

namespace {

using maker_test::kQbs;
using maker_test::kWebcam;
using maker_test::MakerBoard;
using maker_test::RegisterWrite;
using profile_test::ProfileParts;
using profile_test::ProfileText;

// A valid profile with one part replaced.
ProfileParts With(std::string ProfileParts::*part, std::string text) {
  // Every other part keeps its valid default, so a test changes exactly the one part it names.
  ProfileParts parts;
  parts.*part = std::move(text);
  return parts;
}

// Every test here works on the kQbs camera and its module, which SetUp opens and looks up.
class ProfileConfigTest : public MakerBoard {
 protected:
  // The controller words the ISP pass writes for the valid profile with
  // `extra` members at the end of its "ISPProfiles".
  std::vector<RegisterWrite> IspPassWrites(const std::string& extra) {
    ProfileParts parts;
    // The extra members are spliced in before the last closing brace of the ISP part, so they come
    // after all the default members and the pass reaches them last.
    parts.isp = parts.isp.substr(0, parts.isp.rfind('}')) + ", " + extra + "}";
    EXPECT_EQ(OxLoadProfileConfig(camera, ProfileText(parts)), 0) << log.Text();
    // Writes recorded before this point are forgotten, so the returned list holds only what the
    // activation wrote.
    Forget(*module);
    EXPECT_EQ(OxActivateProfileImageProcessing(camera), 0);
    return Writes(*module);
  }

  void SetUp() override {
    MakerBoard::SetUp();
    camera = Open(kQbs);
    module = &Module(kQbs);
  }

  std::shared_ptr<OxCamera> camera;
  ox::virt::QbsModule* module = nullptr;
};

TEST_F(ProfileConfigTest, IspPassWritesEveryValueInDocumentOrder) {
  // Each default value arrives as one or two controller words. Two-word values such as
  // ExposureTime 20000 go high word then low word. Tenth-scaled values become fixed-point words:
  // Brightness 5 becomes 0x1800, and Tilt 10 becomes 0x0100.
  ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText()), 0) << log.Text();
  Forget(*module);
  ASSERT_EQ(OxActivateProfileImageProcessing(camera), 0);
  const std::vector<RegisterWrite> expected = {
      {false, 0x3116, 0x0000},                           // ExposureMode 0: manual
      {false, 0x3118, 0x0000}, {false, 0x311A, 20000},   // ExposureTime
      {false, 0x310C, 0x0000}, {false, 0x310E, 100},     // ExposureMinTime
      {false, 0x3110, 0x0000}, {false, 0x3112, 40000},   // ExposureMaxTime
      {false, 0x3124, 0x0010}, {false, 0x3136, 0x0007},  // gain, white balance manual
      {false, 0x3138, 6500},   {false, 0x3130, 0x0F00},  // temperature, backlight 0
      {false, 0x313E, 0x1800}, {false, 0x3180, 80},      // brightness 0.5, JPEG quality
      {false, 0x3144, 0x9000}, {false, 0x3156, 0x1000},  // contrast 4.0, denoise -1.0
      {false, 0x3164, 0x000F}, {false, 0x3162, 0x0003},  // effect 4, flip 3
      {false, 0x317C, 0x3C01}, {false, 0x3150, 0x2333},  // flicker 2, gamma 2.2
      {false, 0x314A, 0x2800}, {false, 0x315C, 0x3800},  // saturation 2.5, sharpness 1.5
      {false, 0x3168, 0x0180}, {false, 0x316E, 0x004C},  // zoom 1.5, pan 0.3
      {false, 0x3170, 0x0100},                           // tilt 1.0
  };
  EXPECT_EQ(Writes(*module), expected);
  EXPECT_TRUE(log.Contains("isp_profile name: Tilt, value: 10")) << log.Text();
}

TEST_F(ProfileConfigTest, IspPassReportsEachEntryItCannotWriteAndGoesOn) {
  // A bad entry is logged and skipped, not fatal. MaxFPS appears three times, and only the last
  // one, 30, is in range and written. Because it is the last member, its write is the last on the
  // list.
  const auto writes = IspPassWrites(
      R"("MaxFPS": 300, "Sharp": 1, "eHDRMode": 1, "MaxFPS": 0, "JpegQual": 70,
         "TriggerMode": "high", "ExposureGain": 0, "MaxFPS": 30)");
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(std::vector<RegisterWrite>(writes.end() - 2, writes.end()),
            (std::vector<RegisterWrite>{{false, 0x3180, 70}, {false, 0x310A, 30}}));
  EXPECT_TRUE(log.Contains("MaxFPS value 300 is out of valid range (1-255), skipping"));
  EXPECT_TRUE(log.Contains("ISP profile name is not found Sharp"));
  EXPECT_TRUE(log.Contains("Skipping EHDR profile eHDRMode: EHDR not supported on this device"));
  EXPECT_TRUE(log.Contains("Profile value of TriggerMode is not a 32-bit integer, skipping"));
  EXPECT_TRUE(log.Contains("Exposure Gain out of range: 0"));
  EXPECT_TRUE(log.Contains("Setting MaxFPS to: 30"));
}

// ControlMode is matched exactly. "ISP+UVC" runs only the UVC pass, and lowercase "isp" runs
// neither pass. The UVC pass is detected from its log line and the ISP pass from controller
// writes.
TEST_F(ProfileConfigTest, ControlModeChoosesThePass) {
  struct Case {
    const char* mode;
    bool uvc;
    bool isp;
  };
  for (const Case& c : {Case{"UVC", true, false}, Case{"ISP", false, true},
                        Case{"ISP+UVC", true, false}, Case{"isp", false, false}}) {
    ProfileParts parts;
    parts.controlMode = c.mode;
    ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText(parts)), 0);
    Forget(*module);
    EXPECT_EQ(OxActivateProfileImageProcessing(camera), 0) << c.mode;
    EXPECT_EQ(log.Contains("uvc_profile name: Brightness, value: 1"), c.uvc) << c.mode;
    EXPECT_EQ(!Writes(*module).empty(), c.isp) << c.mode;
  }
}

TEST_F(ProfileConfigTest, RefusedLoadKeepsTheProfileBefore) {
  ProfileParts parts;
  parts.isp = R"({"JpegQual": 70})";
  // The first load fails because required ISP members are missing. The second load succeeds and
  // becomes the profile that a later refused load must leave in place.
  ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText(parts)), -1);  // required members missing
  ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText()), 0);
  std::string text = ProfileText();
  // The 22 characters removed are exactly the ProfileVersion member with its comma, so the
  // schema's required rule fails.
  text.replace(text.find(R"("ProfileVersion": "2",)"), 22, "");
  log.Clear();
  EXPECT_EQ(OxLoadProfileConfig(camera, text), -1);
  for (const char* line : {"Validation of schema failed, here is why: ", "Invalid schema: #",
                           "Invalid keyword: required", "Invalid document: #", "Error at: #"}) {
    EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
  }
  Forget(*module);
  ASSERT_EQ(OxActivateProfileImageProcessing(camera), 0);
  // The Brightness 5 word, 0x1800, still appears, so the refused load left the earlier profile
  // loaded.
  const auto writes = Writes(*module);  // of the whole profile loaded before
  EXPECT_NE(std::find(writes.begin(), writes.end(), RegisterWrite{false, 0x313E, 0x1800}),
            writes.end());
}

TEST_F(ProfileConfigTest, TextsThatAreNoProfileAreRefusedWithTheirReason) {
  struct Case {
    std::string text;
    const char* reason;
  };
  const std::string valid = ProfileText();
  // 1e400 overflows a double and counts as unparsable. 1e3 is a real, not an integer, so it fails
  // at Width. 4294967306 is 2^32 + 10 and breaks the maximum. The ControlMode value closes its
  // quotes and adds a second ControlMode of type number.
  const Case cases[] = {
      {"", "Profile is not valid JSON"},
      {"CameraProfile", "Profile is not valid JSON"},
      {"[1, 2]", "Invalid keyword: type"},
      {"\"profile\"", "Invalid keyword: type"},
      {"// saved by hand\n" + valid, "Profile is not valid JSON"},
      {valid.substr(0, valid.size() - 1) + ",}", "Profile is not valid JSON"},
      {valid + " {}", "Profile is not valid JSON"},
      {valid.substr(0, valid.size() / 2), "Profile is not valid JSON"},
      {std::string(100000, '[') + std::string(100000, ']'), "Profile nests deeper than 64"},
      {ProfileText(With(&ProfileParts::extra,
                        R"("Deep": )" + std::string(70, '[') + std::string(70, ']') + ",")),
       "Profile nests deeper than 64"},
      {ProfileText(With(&ProfileParts::extra, R"("Size": 1e400,)")), "Profile is not valid JSON"},
      {ProfileText(
           With(&ProfileParts::cameraProfile,
                R"({"Width": 1e3, "Height": 720, "PixelFormat": "UYVY", "Framerate": 30})")),
       "Invalid document: #/CameraProfile/Width"},
      {ProfileText(With(&ProfileParts::cameraProfile,
                        R"({"Width": 4294967306, "Height": 720, "PixelFormat": "UYVY",
                            "Framerate": 30})")),
       "Invalid keyword: maximum"},
      {ProfileText(With(&ProfileParts::controlMode, R"(ISP", "ControlMode": 7, "X": ")")),
       "Invalid keyword: type"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ(OxLoadProfileConfig(camera, c.text), -1) << c.text.substr(0, 80);
    EXPECT_TRUE(log.Contains(c.reason)) << c.reason << "\n" << log.Text();
  }
}

// Neither activation works before a successful load. Both refuse and log the missing document.
TEST_F(ProfileConfigTest, ActivationsNeedALoadedProfile) {
  EXPECT_EQ(OxActivateProfileStreaming(camera), -1);
  EXPECT_EQ(OxActivateProfileImageProcessing(camera), -1);
  EXPECT_TRUE(log.Contains("Document holder is not initialized"));
}

// Matching uses size and pixel format only. The profile asks for 30 fps, but the first listed
// 1280x720 format, at 60, is the one taken.
TEST_F(ProfileConfigTest, StreamingSetsTheFirstFormatOfTheProfilesSizeAndPixelFormat) {
  ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText()), 0);
  log.Clear();
  ASSERT_EQ(OxActivateProfileStreaming(camera), 0) << log.Text();
  // The formats are tried in list order up to the first match: 640x480 at
  // two rates, then 1280x720 at 60 (listed before 30 on the board).
  EXPECT_TRUE(log.Contains("osp profile width: 1280, height: 720, format: UYVY")) << log.Text();
  const std::string tried = log.Text();
  EXPECT_EQ(tried.find("format width: 1280, height: 720, format: UYVY"),
            tried.rfind("format width: 1280, height: 720, format: UYVY"))
      << "only the first of the two 1280x720 formats is tried";

  ProfileParts lowerCase;
  lowerCase.cameraProfile =
      R"({"Width": 1280, "Height": 720, "PixelFormat": "uyvy", "Framerate": 30})";
  // The pixel format is compared case-sensitively, so "uyvy" loads under the schema but finds no
  // format to stream.
  ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText(lowerCase)), 0);
  EXPECT_EQ(OxActivateProfileStreaming(camera), -1);
  EXPECT_TRUE(log.Contains("Format is not found"));
}

TEST_F(ProfileConfigTest, UvcPassTakesTheModesAsAutomaticFlags) {
  ProfileParts parts;
  parts.controlMode = "UVC";
  parts.uvc = R"({"WhiteBalanceTemperature": 4600, "WhiteBalanceMode": 1, "Brightness": 1,
                  "Contrast": 2, "ExposureMode": 0, "ExposureTime": 300, "ExposureGain": 4,
                  "Gamma": 100, "Saturation": 3, "Sharpness": 4, "Zoom": 0, "Pan": 0, "Tilt": 0,
                  "BacklightCompensation": 1, "Focus": 3})";
  ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText(parts)), 0);
  // WhiteBalanceMode 1 comes back as the automatic flag of white balance, and the unknown Focus
  // member is logged without failing the activation.
  ASSERT_EQ(OxActivateProfileImageProcessing(camera), 0);
  long value = 0;
  int automatic = 0;
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_WHITE_BALANCE, value, automatic), 0);
  EXPECT_EQ(automatic, 1);
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, value, automatic), 0);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(log.Contains("UVC profile name is not found Focus"));
}

TEST_F(ProfileConfigTest, OtherCamerasHaveNoProfile) {
  auto webcam = Open(kWebcam);
  // Profiles are refused for a camera of another kind, and a null camera pointer is refused with
  // its own message.
  EXPECT_EQ(OxLoadProfileConfig(webcam, ProfileText()), -1);
  EXPECT_EQ(OxActivateProfileStreaming(webcam), -1);
  EXPECT_EQ(OxActivateProfileImageProcessing(webcam), -1);
  EXPECT_TRUE(log.Contains("Cannot Support this Function: OxActivateProfileImageProcessing"));
  EXPECT_EQ(OxLoadProfileConfig(nullptr, ProfileText()), -1);
  EXPECT_TRUE(log.Contains("OxLoadProfileConfig: Invalid Camera Pointer"));
}

}  // namespace
