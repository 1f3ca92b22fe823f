// oxcam controls: the ranges it shows on the maker's cameras are ones a user
// can step through, and the driver's whole control list follows the SDK's
// properties.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "support/RunOxcam.h"

namespace {

TEST(OxcamControls, EveryIspPropertyHasAStepThatCanBeTaken) {
  // The QBM camera has eHDR, so every ISP property of the board is there.
  const OxcamRun run = RunOxcam(OnVirtualBoard({"--json", "controls", "/dev/video6"}));
  ASSERT_EQ(run.status, 0) << run.err;
  rapidjson::Document controls;
  ASSERT_FALSE(controls.Parse(run.out.c_str()).HasParseError()) << run.out;
  const auto& isp = controls["isp"];
  ASSERT_EQ(isp.Size(), 29u);
  for (const auto& property : isp.GetArray()) {
    const std::string name = property["name"].GetString();
    EXPECT_GT(property["step"].GetDouble(), 0.0) << name;
    // The ATM weight is set in 25ths: 0.01 cannot be set, 0.04 can.
    if (name == "isp-ehdr-atm-weight") {
      EXPECT_DOUBLE_EQ(property["step"].GetDouble(), 0.04);
    }
  }

  const OxcamRun text = RunOxcam(OnVirtualBoard({"controls", "/dev/video6"}));
  EXPECT_NE(text.out.find("isp-ehdr-atm-weight                 0.00      4.00   0.04      1.00"),
            std::string::npos)
      << text.out;
}

TEST(OxcamControls, ListsEveryDriverControlWithItsMenuAsV4l2CtlDoes) {
  const OxcamRun run = RunOxcam(OnVirtualBoard({"controls", "/dev/video0"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected{
      "\nDriver controls:\n\nUser Controls\n\n"
      "                     brightness 0x00980900 (int)    : min=-64 max=64 step=1 default=0 "
      "value=0\n",
      "           power_line_frequency 0x00980918 (menu)   : min=0 max=2 default=1 value=1 (50 "
      "Hz)\n\t\t\t\t0: Disabled\n\t\t\t\t1: 50 Hz\n\t\t\t\t2: 60 Hz\n",
      "        white_balance_automatic 0x0098090c (bool)   : default=1 value=1 flags=update\n",
      "      white_balance_temperature 0x0098091a (int)    : min=2800 max=6500 step=1 default=4600 "
      "value=4600 flags=inactive\n",
      // Only the items the webcam offers.
      "\nCamera Controls\n\n"
      "                  auto_exposure 0x009a0901 (menu)   : min=0 max=3 default=3 value=3 "
      "(Aperture Priority Mode) flags=update\n\t\t\t\t1: Manual Mode\n\t\t\t\t3: Aperture "
      "Priority Mode\n"};
  for (const std::string& text : expected) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\nin:\n" << run.out;
  }

  // The same list in JSON, each control with its key, flags and menu.
  const OxcamRun json = RunOxcam(OnVirtualBoard({"--json", "controls", "/dev/video0"}));
  ASSERT_EQ(json.status, 0) << json.err;
  rapidjson::Document controls;
  ASSERT_FALSE(controls.Parse(json.out.c_str()).HasParseError()) << json.out;
  std::vector<std::string> keys;
  for (const auto& control : controls["driver_controls"].GetArray()) {
    keys.push_back(control["key"].GetString());
    if (keys.back() == "auto_exposure") {
      EXPECT_EQ(control["value"].GetInt(), 3);
      EXPECT_EQ(control["menu"].Size(), 2u);
      EXPECT_STREQ(control["menu"][1]["name"].GetString(), "Aperture Priority Mode");
      EXPECT_STREQ(control["flags"][0].GetString(), "update");
    }
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "brightness", "contrast", "saturation", "hue", "white_balance_automatic", "gamma",
                "gain", "power_line_frequency", "white_balance_temperature", "sharpness",
                "backlight_compensation", "auto_exposure", "exposure_time_absolute"}));
}

}  // namespace
