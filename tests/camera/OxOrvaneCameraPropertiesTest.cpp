// The property layer of the maker's cameras on a family made for the test:
// which accessor each property reaches, how real values are scaled and
// rounded, what a family without an accessor answers, and the order and
// skips of the walk that restores the defaults.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "support/LogCapture.h"

namespace {

// A MIPI record of product S. The name alone decides eHDR support and whether the default walk
// includes the eHDR entries.
cameraInfo MipiRecord(const std::string& name) {
  cameraInfo record;
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.productType = OX_CAMERA_PRODUCT_S;
  record.deviceName = name;
  record.devicePath = "/dev/video3";
  return record;
}

// A family with every setter and a few getters, recording what reaches it.
class RecordingFamily : public OxOrvaneCamera {
 public:
  using OxOrvaneCamera::OxOrvaneCamera;

  // Fixed sensor-format device and register addresses; no test here checks them.
  uint8_t GetSensorFormatDeviceAddr() override { return 0x10; }
  uint16_t GetWidthRegisterAddr() const override { return 0x0000; }
  uint16_t GetHeightRegisterAddr() const override { return 0x0002; }
  uint16_t GetFormatRegisterAddr() const override { return 0x0004; }

  // deviceBrightness and getResult let each test choose both the real value read and whether the
  // read fails.
  int GetBrightness(double& value, int& autoFlag) override {
    value = deviceBrightness;
    autoFlag = 0;
    return getResult;
  }
  // A fixed exposure of 33333 in automatic mode, read back as an int without scaling.
  int GetExposure(int& value, int& autoFlag) override {
    value = 33333;
    autoFlag = 1;
    return 0;
  }

// Each setter first appends "Name=value" to calls. A name found in crossing has one copy removed
// and is answered with RefuseAsCrossingPartner; otherwise the setter returns -1 for names in
// failing and 0 for the rest. A name listed twice in crossing is therefore refused on its first
// two writes.
#define RECORD_SETTER(Name, Type)                            \
  int Set##Name(Type value) override {                       \
    calls.push_back(#Name + std::string("=") + Text(value)); \
    if (crossing.count(#Name)) {                             \
      crossing.erase(crossing.find(#Name));                  \
      return RefuseAsCrossingPartner();                      \
    }                                                        \
    return failing.count(#Name) ? -1 : 0;                    \
  }
  RECORD_SETTER(ExposureMode, int)
  RECORD_SETTER(Exposure, int)
  RECORD_SETTER(ExposureMinimum, int)
  RECORD_SETTER(ExposureMaximum, int)
  RECORD_SETTER(Gain, int)
  RECORD_SETTER(BacklightCompensation, double)
  RECORD_SETTER(WhiteBalanceMode, int)
  RECORD_SETTER(WhiteBalanceTemperature, int)
  RECORD_SETTER(Brightness, double)
  RECORD_SETTER(Gamma, double)
  RECORD_SETTER(Saturation, double)
  RECORD_SETTER(Contrast, double)
  RECORD_SETTER(Sharpness, double)
  RECORD_SETTER(Denoise, double)
  RECORD_SETTER(DigitalZoom, double)
  RECORD_SETTER(Pan, double)
  RECORD_SETTER(Tilt, double)
  RECORD_SETTER(SpecialEffects, int)
  RECORD_SETTER(Flip, int)
  RECORD_SETTER(JPEGQuality, int)
  RECORD_SETTER(FlickMode, int)
  RECORD_SETTER(TriggerMode, int)
  RECORD_SETTER(eHDRMode, int)
  RECORD_SETTER(eHDRMinimum, int)
  RECORD_SETTER(eHDRMaximum, int)
  RECORD_SETTER(eHDRRatioMin, int)
  RECORD_SETTER(eHDRRatioMax, int)
  RECORD_SETTER(eHDRAtmWeight, double)
  RECORD_SETTER(eHDRAtmMax, double)
#undef RECORD_SETTER

  double deviceBrightness = 0.0;
  // The return code of GetBrightness; -1 makes that read fail.
  int getResult = 0;
  // Setters named here return -1 on every call.
  std::set<std::string> failing;
  // Refused once each, as crossing their partner setting.
  std::multiset<std::string> crossing;
  // Every setter call in order, as "Name=value" text.
  std::vector<std::string> calls;

 private:
  // Integers are written whole, matching the expected strings.
  static std::string Text(int value) {
    return std::to_string(value);
  }
  // %g drops trailing zeros, so 2.2 prints "2.2" and 1.0 prints "1", as the expected strings need.
  static std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
};

// An int given for a real property reaches the setter divided by 10 (5 to 0.5, 22 to 2.2, 75 to
// 7.5), except the eHDR ATM weight, which is divided by 25 (30 to 1.2). Gain and exposure pass
// through unchanged.
TEST(OxOrvaneCameraProperties, RealValuesAreScaledBothWays) {
  RecordingFamily camera(MipiRecord("ZEPS camera"));
  struct Case {
    OX_ISP_IMAGE_PROPERTIES property;
    int value;
    const char* call;
  };
  const Case cases[] = {
      {OX_ISP_BRIGHTNESS, 5, "Brightness=0.5"},          {OX_ISP_GAMMA, 22, "Gamma=2.2"},
      {OX_ISP_EHDR_ATM_WEIGHT, 30, "eHDRAtmWeight=1.2"},  // scaled by 25
      {OX_ISP_EHDR_ATM_MAX, 75, "eHDRAtmMax=7.5"},       {OX_ISP_GAIN, 16, "Gain=16"},
      {OX_ISP_EXPOSURE_TIME, 33333, "Exposure=33333"},
  };
  for (const auto& c : cases) {
    camera.calls.clear();
    EXPECT_EQ(camera.SetISPImageProcessing(c.property, c.value), 0);
    EXPECT_EQ(camera.calls, std::vector<std::string>{c.call});
  }
}

TEST(OxOrvaneCameraProperties, RealValuesReadBackAtTwoDecimalsThenTruncated) {
  RecordingFamily camera(MipiRecord("ZEPS camera"));
  struct Case {
    double device;
    int value;
  };
  for (const Case& c : {Case{0.55, 5}, Case{-0.55, -5}, Case{0.999, 10}, Case{0.994, 9},
                        Case{-0.005, 0}, Case{1.0, 10}}) {
    camera.deviceBrightness = c.device;
    int value = 1234;
    int automatic = 5;
    EXPECT_EQ(camera.GetISPImageProcessing(OX_ISP_BRIGHTNESS, value, automatic), 0);
    EXPECT_EQ(value, c.value) << c.device;
    EXPECT_EQ(automatic, 0);
  }
  // A failed read leaves the value.
  camera.getResult = -1;
  int value = 1234;
  int automatic = 0;
  EXPECT_EQ(camera.GetISPImageProcessing(OX_ISP_BRIGHTNESS, value, automatic), -1);
  EXPECT_EQ(value, 1234);
}

// Gamma has a setter but no getter, so its read returns -1 and writes 0. Flip has neither, so its
// read returns -1 and leaves value and automatic alone. Exposure has a getter and returns 0 with
// 33333 in automatic mode.
TEST(OxOrvaneCameraProperties, MissingAccessorAnswersMinusOne) {
  RecordingFamily camera(MipiRecord("ZEPS camera"));
  int value = 1234;
  int automatic = 7;
  // A real property the family cannot read reads as 0.
  EXPECT_EQ(camera.GetISPImageProcessing(OX_ISP_GAMMA, value, automatic), -1);
  EXPECT_EQ(value, 0);
  value = 1234;
  EXPECT_EQ(camera.GetISPImageProcessing(OX_ISP_FLIP, value, automatic), -1);
  EXPECT_EQ(value, 1234);
  EXPECT_EQ(automatic, 7);
  EXPECT_EQ(camera.GetISPImageProcessing(OX_ISP_EXPOSURE_TIME, value, automatic), 0);
  EXPECT_EQ(value, 33333);
  EXPECT_EQ(automatic, 1);
}

// The walk as the family saw it; it succeeds when every default was
// written in the end.
std::vector<std::string> DefaultWalk(const std::string& name,
                                     const std::set<std::string>& failing = {},
                                     const std::multiset<std::string>& crossing = {},
                                     int result = 0) {
  // Each walk runs on a fresh camera, so calls holds that one walk, and its result is checked
  // here.
  RecordingFamily camera(MipiRecord(name));
  camera.failing = failing;
  camera.crossing = crossing;
  EXPECT_EQ(camera.SetISPImageProcessingDefault(), result);
  return camera.calls;
}

TEST(OxOrvaneCameraProperties, DefaultsWalkEHDRFirstAndExposureModeLast) {
  // A MIPI camera: trigger mode is restored, JPEG quality is not; the
  // AR0821 has eHDR. Without an exposure file the limits keep the table's
  // defaults.
  setenv("ORVANESDK_CONFIG_PATH", "/nonexistent", 1);
  // The order runs from the eHDR ATM maximum down to eHDR mode, then trigger mode and the image
  // properties, then gain and the exposure limits and exposure, with ExposureMode last.
  const std::vector<std::string> expected = {
      "eHDRAtmMax=5",
      "eHDRAtmWeight=1",
      "eHDRRatioMax=24",
      "eHDRRatioMin=12",
      "eHDRMaximum=4",
      "eHDRMinimum=1",
      "eHDRMode=0",
      "TriggerMode=0",
      "Flip=0",
      "SpecialEffects=0",
      "Gamma=2.2",
      "Tilt=0.5",
      "Pan=0.5",
      "DigitalZoom=1",
      "FlickMode=0",
      "Denoise=0",
      "Sharpness=0",
      "Saturation=1",
      "Contrast=0",
      "Brightness=0",
      "BacklightCompensation=1",
      "WhiteBalanceTemperature=5000",
      "WhiteBalanceMode=1",
      "Gain=1",
      "ExposureMaximum=66666",
      "ExposureMinimum=16666",
      "Exposure=33333",
      "ExposureMode=1",
  };
  EXPECT_EQ(DefaultWalk("ZEPS-AR0821"), expected);

  // The first seven entries are the eHDR ones; the AR0234 walks the same list without them.
  std::vector<std::string> withoutEHDR(expected.begin() + 7, expected.end());
  EXPECT_EQ(DefaultWalk("ZEPS-AR0234"), withoutEHDR);
}

TEST(OxOrvaneCameraProperties, DefaultsWalkGoesOnPastAFailedWrite) {
  setenv("ORVANESDK_CONFIG_PATH", "/nonexistent", 1);
  LogCapture log;
  // Gamma fails but is not retried. All 21 writes of the AR0234 walk still happen, the walk
  // returns -1, and gamma is logged as PropID 10.
  const auto calls = DefaultWalk("ZEPS-AR0234", {"Gamma"}, {}, -1);
  EXPECT_EQ(calls.size(), 21u);
  EXPECT_EQ(calls.back(), "ExposureMode=1");
  EXPECT_TRUE(log.Contains("[error] SetISPImageProcessingDefault failed: PropID: 10\n"))
      << log.Text();
}

// The walk keeps its order; a default refused only because its partner
// still holds an older value goes in again right after the partner's.
TEST(OxOrvaneCameraProperties, DefaultRefusedByItsPartnerIsWrittenAfterThePartner) {
  setenv("ORVANESDK_CONFIG_PATH", "/nonexistent", 1);
  LogCapture log;
  // Each of the three maximums is refused once and written again right after its partner. For
  // example, eHDRAtmMax is refused, eHDRAtmWeight is written, then eHDRAtmMax succeeds. Nothing is
  // logged and the walk returns 0.
  const auto calls =
      DefaultWalk("ZEPS-AR0821", {}, {"eHDRAtmMax", "eHDRRatioMax", "eHDRMaximum"}, 0);
  const std::vector<std::string> eHDR = {
      "eHDRAtmMax=5",    "eHDRAtmWeight=1", "eHDRAtmMax=5",  "eHDRRatioMax=24", "eHDRRatioMin=12",
      "eHDRRatioMax=24", "eHDRMaximum=4",   "eHDRMinimum=1", "eHDRMaximum=4",   "eHDRMode=0",
  };
  ASSERT_GE(calls.size(), eHDR.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + eHDR.size()), eHDR);
  EXPECT_EQ(calls.back(), "ExposureMode=1");
  EXPECT_FALSE(log.Contains("SetISPImageProcessingDefault failed")) << log.Text();
}

TEST(OxOrvaneCameraProperties, DefaultStillRefusedAfterItsPartnerFailsTheWalk) {
  setenv("ORVANESDK_CONFIG_PATH", "/nonexistent", 1);
  LogCapture log;
  // Refused twice: before and after the ratio minimum's default.
  const auto calls = DefaultWalk("ZEPS-AR0821", {}, {"eHDRRatioMax", "eHDRRatioMax"}, -1);
  // The ratio maximum is refused both times, before and after the ratio minimum. It appears twice,
  // PropID 26 is logged, and the walk still ends at ExposureMode.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "eHDRRatioMax=24"), 2);
  EXPECT_EQ(calls.back(), "ExposureMode=1");
  EXPECT_TRUE(log.Contains("[error] SetISPImageProcessingDefault failed: PropID: 26\n"))
      << log.Text();

  // A partner that cannot be written leaves the waiting default unwritten.
  log.Clear();
  // The ratio minimum fails (PropID 25), so the ratio maximum waiting on it is never written and
  // is logged too (PropID 26).
  DefaultWalk("ZEPS-AR0821", {"eHDRRatioMin"}, {"eHDRRatioMax"}, -1);
  EXPECT_TRUE(log.Contains("PropID: 25\n")) << log.Text();
  EXPECT_TRUE(log.Contains("PropID: 26\n")) << log.Text();
}

// The shown names with AR0821 (even with a -C suffix) or AR0822 support eHDR, and AR0234 does not.
TEST(OxOrvaneCameraProperties, EHDRSupportOfMipiCamerasComesFromTheName) {
  EXPECT_TRUE(RecordingFamily(MipiRecord("ZEPS-AR0821-C")).IsEHDRSupported());
  EXPECT_TRUE(RecordingFamily(MipiRecord("ZEPS-AR0822")).IsEHDRSupported());
  EXPECT_FALSE(RecordingFamily(MipiRecord("ZEPS-AR0234")).IsEHDRSupported());
}

}  // namespace
