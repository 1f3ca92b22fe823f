// oxcam controls on the maker's cameras: the ranges it shows are ones a user
// can step through.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "support/RunOxcam.h"

namespace {

TEST(OxcamControls, EveryIspPropertyHasAStepThatCanBeTaken) {
  // The QBM camera has eHDR, so every ISP property of the board is there.
  const OxcamRun run = RunOxcam(OnVirtualBoard({"--json", "controls", "3"}));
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

  const OxcamRun text = RunOxcam(OnVirtualBoard({"controls", "3"}));
  EXPECT_NE(text.out.find("isp-ehdr-atm-weight                 0.00      4.00   0.04      1.00"),
            std::string::npos)
      << text.out;
}

}  // namespace
