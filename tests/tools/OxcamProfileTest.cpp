// oxcam's profile commands and decode-config on the built-in board with a
// state folder: a profile from the module's store or from a decoded
// register image applies on the same camera and leaves its registers as
// they were; the flag, the reset, and the files they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

// Checks oxcam's profile commands and decode-config as separate processes that share one state
// folder per test. SetUp gives the QBS camera settings of its own and sets its profile flag to 1.
// Each apply test takes a profile, either shown from the module's store or decoded from an
// exported register image, loads and applies it, and compares an export of the settings registers
// taken before and after. Other tests cover reset, which leaves the flag at 2, and the files and
// devices that are refused.
class OxcamProfile : public testing::Test {
 protected:
  OxcamRun Run(std::vector<std::string> arguments) {
    // The state folder goes first, so every run of one test works on the same device state.
    arguments.insert(arguments.begin(), {"--state", state.Path()});
    return RunOxcam(OnVirtualBoard(arguments));
  }

  // The QBS camera has a few settings of its own, and its module has saved
  // them into its store.
  void SetUp() override {
    // These values are what a stored profile must carry back; the brightness of 0.3 reappears in
    // the decode test.
    const OxcamRun set = Run({"set", "/dev/video2", "isp-brightness=0.3", "isp-gamma=1.9",
                              "isp-contrast=3.5", "isp-backlight-compensation=-0.7"});
    ASSERT_EQ(set.status, 0) << set.err;
    // flag is given the value 1 and read back, so the reset test can see it change to 2.
    const OxcamRun flag = Run({"profile", "flag", "/dev/video2", "1"});
    ASSERT_EQ(flag.status, 0) << flag.err;
    EXPECT_EQ(flag.out, "Profile flag: 1\n");
  }

  // The module's settings registers as an export of them shows them (the
  // records of 0x3100 to 0x3183, less the values the module works out).
  std::string Settings() {
    // Each call overwrites settings.bin, so exports taken before and after a change are each
    // fresh.
    const std::string image = files.Path() + "/settings.bin";
    const OxcamRun run = Run({"export-config", "/dev/video2", image});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = files.Read("settings.bin");
    std::string settings;
    // Records are four bytes long and start at offset 35; the at + 4 bound skips a partial record
    // at the end. The first two bytes hold the address, low byte first, so bytes 0x2A then 0x31
    // give 0x312A.
    for (size_t at = 35; at + 4 <= bytes.size(); at += 4) {
      const unsigned address = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8;
      // For example, 0x312C is dropped, while 0x3130 is kept because it lies within 0x3100 to
      // 0x3183.
      const bool worked = (address >= 0x312A && address <= 0x312E) || address == 0x3176;
      if (address >= 0x3100 && address < 0x3184 && !worked) settings += bytes.substr(at, 4);
    }
    // An empty result would make every before and after comparison pass, so it counts as a
    // failure.
    EXPECT_FALSE(settings.empty());
    return settings;
  }

  TempDir state;
  TempDir files;
};

TEST_F(OxcamProfile, StoredProfileAppliesWithoutChangingARegister) {
  const OxcamRun show = Run({"profile", "show", "/dev/video2"});
  ASSERT_EQ(show.status, 0) << show.err;
  // The shown profile is saved as a file so that load and apply can take it as their argument.
  const std::string stored = files.Write("stored.json", show.out);
  // The store holds brightness as 3 for the 0.3 set in SetUp.
  EXPECT_NE(show.out.find(R"("Brightness": 3,)"), std::string::npos) << show.out;
  const std::string before = Settings();

  const OxcamRun load = Run({"profile", "load", stored, "/dev/video2"});
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.out.rfind(
                stored + " is a valid profile (ISP settings)\nMode: 640x480 UYVY (as now)\n", 0),
            0u)
      << load.out;
  // load prints "old -> new" for each value that would change, as the decode test shows, so no
  // arrow means the profile matches the camera.
  EXPECT_EQ(load.out.find("->"), std::string::npos) << "nothing would change:\n" << load.out;

  const OxcamRun apply = Run({"profile", "apply", stored, "/dev/video2"});
  ASSERT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(apply.out, "/dev/video2: mode set, settings written\n");
  EXPECT_EQ(Settings(), before);
}

TEST_F(OxcamProfile, DecodedRegisterImageAppliesWithoutChangingARegister) {
  const std::string image = files.Path() + "/config.bin";
  ASSERT_EQ(Run({"export-config", "/dev/video2", image}).status, 0);
  const std::string decoded = files.Path() + "/config.json";
  const OxcamRun decode = Run({"decode-config", image, "-o", decoded});
  ASSERT_EQ(decode.status, 0) << decode.err;
  EXPECT_EQ(decode.out, "Wrote " + decoded + "\n");
  const OxcamRun printed = Run({"decode-config", image});
  // Without -o, the same JSON goes to standard output followed by one newline.
  EXPECT_EQ(printed.out, files.Read("config.json") + "\n");
  const std::string before = Settings();

  // Brightness is moved to -1 after the export, so load has one difference to report, and apply
  // must bring it back to the exported 0.3.
  ASSERT_EQ(Run({"set", "/dev/video2", "isp-brightness=-1"}).status, 0);
  const OxcamRun load = Run({"profile", "load", decoded, "/dev/video2"});
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_NE(load.out.find("isp-brightness: -1 -> 0.3\n"), std::string::npos) << load.out;
  const OxcamRun apply = Run({"profile", "apply", decoded, "/dev/video2"});
  ASSERT_EQ(apply.status, 0) << apply.err;
  EXPECT_EQ(Settings(), before);
}

TEST_F(OxcamProfile, ResetRestoresTheDefaultsAndSetsTheFlag) {
  const OxcamRun reset = Run({"--json", "profile", "reset", "/dev/video2"});
  ASSERT_EQ(reset.status, 0) << reset.err;
  const OxcamRun brightness = Run({"get", "/dev/video2", "isp-brightness"});
  // rfind from position 0 checks the prefix only, so any text after the value is ignored.
  EXPECT_EQ(brightness.out.rfind("isp-brightness = 0", 0), 0u) << brightness.out;
  EXPECT_EQ(Run({"profile", "flag", "/dev/video2"}).out, "Profile flag: 2\n");
}

TEST_F(OxcamProfile, FilesThatAreNoProfileAreRefused) {
  struct Case {
    std::string text;
    const char* reason;
  };
  // Three ways to fail: a trailing comma that breaks the JSON, an array where an object is needed,
  // and an object without its required keys. Each gives status 1 and names the failing keyword.
  for (const Case& c : {Case{"{\"ProfileName\": \"x\",}", "Profile is not valid JSON"},
                        Case{"[]", "Invalid keyword: type"},
                        Case{"{\"ProfileName\": \"x\"}", "Invalid keyword: required"}}) {
    const std::string file = files.Write("bad.json", c.text);
    const OxcamRun load = Run({"profile", "load", file, "/dev/video2"});
    EXPECT_EQ(load.status, 1) << c.text;
    EXPECT_NE(load.err.find(c.reason), std::string::npos) << load.err;
    EXPECT_NE(load.err.find("is not a valid profile"), std::string::npos) << load.err;
  }
  // A missing profile file ends with 3, not the 1 of an invalid one.
  EXPECT_EQ(Run({"profile", "load", files.Path() + "/none.json", "/dev/video2"}).status, 3);
  // Three bytes are too few to decode as a register image.
  EXPECT_EQ(Run({"decode-config", files.Write("short.bin", "QBS")}).status, 1);
  EXPECT_EQ(Run({"profile", "show", "/dev/video0"}).status, 1) << "a webcam keeps no profile";
}

}  // namespace
