// oxcam set with several property=value pairs, and the ISP's mode
// properties by the names of their values, with the devices' state kept
// across runs so that each case reads back what the camera holds.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

// Checks oxcam set on the default virtual board, each run a separate process whose device state
// lives in a temporary folder. Run and Get work on the fixture's folder, so a test reads back what
// its earlier runs set. RunIn and GetIn take any folder, and the refusal test uses them to start
// each case from a fresh one. Cases cover several pairs applied in order, pairs that fail part way
// and what they leave set, and ISP mode properties set and shown by the names of their values.
class OxcamSet : public ::testing::Test {
 protected:
  OxcamRun Run(std::vector<std::string> arguments) { return RunIn(state, std::move(arguments)); }
  std::string Get(const std::string& camera, const std::string& property) {
    return GetIn(state, camera, property);
  }

  static OxcamRun RunIn(const TempDir& folder, std::vector<std::string> arguments) {
    // --virtual default and the folder go in front of the command, so every run with the same
    // folder shares device state.
    arguments.insert(arguments.begin(), {"--virtual", "default", "--state", folder.Path()});
    return RunOxcam(arguments);
  }
  // What get prints for `property` of `camera`.
  static std::string GetIn(const TempDir& folder, const std::string& camera,
                           const std::string& property) {
    // Returns the whole output with its newline, and marks the test failed when get does not
    // succeed.
    const OxcamRun run = RunIn(folder, {"get", camera, property});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  TempDir state;
};

TEST_F(OxcamSet, PairsAreAppliedInOrder) {
  OxcamRun run =
      Run({"set", "/dev/video0", "brightness=10", "contrast=20", "brightness=-5", "exposure=300"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Get("/dev/video0", "brightness"), "brightness = -5\n");
  EXPECT_EQ(Get("/dev/video0", "contrast"), "contrast = 20\n");
  // Setting a value turns automatic exposure off, and get prints the mode next to the value.
  EXPECT_EQ(Get("/dev/video0", "exposure"), "exposure = 300 (auto off)\n");
  // "auto" is the automatic mode in a pair and in the one-property form.
  run = Run({"set", "/dev/video0", "exposure=auto", "white-balance=auto"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Get("/dev/video0", "exposure"), "exposure = 300 (auto on)\n");
  run = Run({"set", "/dev/video0", "exposure", "100"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run({"set", "/dev/video0", "exposure", "auto"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Turning auto back on keeps the last manual value, 100, rather than the earlier 300.
  EXPECT_EQ(Get("/dev/video0", "exposure"), "exposure = 100 (auto on)\n");
}

// One refused set: a description for the trace, the words after the device, the expected status
// and message, and the values get reads afterwards.
struct Refusal {
  const char* what;
  std::vector<std::string> settings;  // after "set 0"
  int status;
  const char* message;
  const char* brightness;  // what get reads afterwards
  const char* contrast;
};

TEST_F(OxcamSet, AFailingPairIsNamedAndStopsTheRest) {
  // The defaults read brightness 0 and contrast 32, so a case that expects them set nothing. Only
  // where the camera refuses a later pair does the earlier brightness=10 stay set.
  const Refusal cases[] = {
      {"a mistake in a later pair sets nothing",
       {"brightness=10", "nosuch=1"},
       1,
       "oxcam: nosuch=1: unknown property 'nosuch'",
       "0",
       "32"},
      {"a value of the wrong kind sets nothing",
       {"brightness=10", "contrast=abc"},
       1,
       "oxcam: contrast=abc: not a whole number: abc (nothing was set)\n",
       "0",
       "32"},
      {"an empty value", {"brightness="}, 1, "brightness=: give a value for brightness", "0", "32"},
      {"the camera refuses the second of three",
       {"brightness=10", "pan=1", "contrast=20"},
       1,
       "oxcam: pan=1: cannot set pan of /dev/video0: Invalid argument; set before it: "
       "brightness=10, nothing after it\n",
       "10",
       "32"},
      {"the camera refuses the first",
       {"pan=1", "contrast=20"},
       1,
       "oxcam: pan=1: cannot set pan of /dev/video0: Invalid argument; nothing was set, nothing "
       "after it\n",
       "0",
       "32"},
      {"a word that is no pair",
       {"brightness=10", "contrast"},
       64,
       "'contrast' is not a property=value pair",
       "0",
       "32"},
      {"a pair after the one-property form",
       {"brightness", "10", "contrast=20"},
       64,
       "give one property and its value, or property=value pairs only",
       "0",
       "32"},
      {"--auto with pairs",
       {"exposure=100", "--auto"},
       64,
       "--auto goes with one property",
       "0",
       "32"},
      {"auto where there is no automatic mode",
       {"brightness=auto"},
       1,
       "brightness=auto: not a whole number: auto",
       "0",
       "32"},
  };
  // Each case gets a fresh folder, so it starts from the defaults and leaves nothing behind for
  // the next case.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir fresh;
    std::vector<std::string> arguments{"set", "/dev/video0"};
    arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
    const OxcamRun run = RunIn(fresh, arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(GetIn(fresh, "/dev/video0", "brightness"),
              std::string("brightness = ") + c.brightness + "\n");
    EXPECT_EQ(GetIn(fresh, "/dev/video0", "contrast"),
              std::string("contrast = ") + c.contrast + "\n");
  }
}

TEST_F(OxcamSet, IspModesAreSetAndShownByName) {
  OxcamRun run = Run(
      {"set", "/dev/video2", "isp-exposure-mode=manual", "isp-flip=BOTH", "isp-flick-mode=50hz"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Get("/dev/video2", "isp-exposure-mode"), "isp-exposure-mode = manual\n");
  // Names are matched without regard to case: BOTH reads back as both, and the 60Hz below reads
  // back as 60hz.
  EXPECT_EQ(Get("/dev/video2", "isp-flip"), "isp-flip = both\n");
  // The one-property form takes a name too; numbers still do.
  ASSERT_EQ(Run({"set", "/dev/video2", "isp-flick-mode", "60Hz"}).status, 0);
  EXPECT_EQ(Get("/dev/video2", "isp-flick-mode"), "isp-flick-mode = 60hz\n");
  ASSERT_EQ(Run({"set", "/dev/video2", "isp-special-effect", "3"}).status, 0);
  // The number 3 reads back by its name, negative.
  EXPECT_EQ(Get("/dev/video2", "isp-special-effect"), "isp-special-effect = negative\n");

  run = Run({"set", "/dev/video2", "isp-exposure-mode", "sideways"});
  EXPECT_EQ(run.status, 1);
  // An unknown name is refused with status 1, and the message lists the accepted names.
  EXPECT_NE(run.err.find("not a number or one of manual, auto, auto-gain: sideways"),
            std::string::npos)
      << run.err;

  // JSON keeps the number, and lists the names.
  run = Run({"--json", "get", "/dev/video2", "isp-flip"});
  rapidjson::Document flip;
  ASSERT_FALSE(flip.Parse(run.out.c_str()).HasParseError()) << run.out;
  // JSON gives isp-flip as 3, the index whose menu name is both.
  EXPECT_EQ(flip["value"].GetInt(), 3);
  run = Run({"--json", "controls", "/dev/video2"});
  rapidjson::Document controls;
  ASSERT_FALSE(controls.Parse(run.out.c_str()).HasParseError()) << run.out;
  // isp-flip's menu has four entries, with both at index 3. isp-gamma has no named values, so its
  // menu is empty.
  for (const auto& property : controls["isp"].GetArray()) {
    const std::string name = property["name"].GetString();
    if (name == "isp-flip") {
      ASSERT_EQ(property["menu"].Size(), 4u);
      EXPECT_EQ(property["menu"][3]["index"].GetInt(), 3);
      EXPECT_STREQ(property["menu"][3]["name"].GetString(), "both");
    }
    if (name == "isp-gamma") {
      EXPECT_EQ(property["menu"].Size(), 0u);
    }
  }

  run = Run({"controls", "/dev/video2"});
  // The text row ends with the current value's name and every index=name pair.
  EXPECT_NE(run.out.find("isp-exposure-mode                      0         2      1         1    "
                         "manual  off  0=manual 1=auto 2=auto-gain\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
