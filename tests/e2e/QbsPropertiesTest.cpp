// ISP properties of the QBS and QBM cameras through the public API, checked
// on the register words the simulated module controller and AP1302 receive.
#include "e2e/MakerBoard.h"
#include "support/TempDir.h"

namespace {

using maker_test::kQbm;
using maker_test::kQbs;
using maker_test::MakerBoard;
using maker_test::RegisterWrite;

// An empty fixture: each test reaches the QBS camera and its simulated module through the helpers
// it inherits from MakerBoard.
class QbsPropertiesTest : public MakerBoard {};

// One setter case: the public value given for a property, and the single register write it must
// turn into.
struct Encoding {
  OX_ISP_IMAGE_PROPERTIES property;
  int value;  // public: real properties times 10
  // Register address on the module controller, with the word expected there.
  uint16_t reg;
  uint16_t word;
};

// Scaled properties add their offset to value/10 and then scale, for example brightness 5 gives
// 0.5 + 1 = 1.5, and 1.5 x 4096 = 6144 = 0x1800; denoise -10 gives -1 + 2 = 1, which is 0x1000;
// pan 3 gives 0.3 x 256 = 76.8, truncated to 0x004C.
TEST_F(QbsPropertiesTest, SettersWriteTheModuleEncodings) {
  // Sharpness shares denoise's offset of 2 (1.5 + 2 = 3.5, which is 0x3800), while saturation has
  // none (2.5 x 4096 = 0x2800).
  const Encoding cases[] = {
      {OX_ISP_BRIGHTNESS, 5, 0x313E, 0x1800},  // F4.12, offset 1
      {OX_ISP_BRIGHTNESS, 10, 0x313E, 0x2000},
      {OX_ISP_GAMMA, 22, 0x3150, 0x2333},     // 2 x 4096 + truncate(0.2 x 4096)
      {OX_ISP_CONTRAST, 40, 0x3144, 0x9000},  // offset 5
      {OX_ISP_CONTRAST, -50, 0x3144, 0x0000},
      {OX_ISP_SATURATION, 25, 0x314A, 0x2800},
      {OX_ISP_DENOISE, -10, 0x3156, 0x1000},  // offset 2
      {OX_ISP_SHARPNESS, 15, 0x315C, 0x3800},
      {OX_ISP_BACKLIGHT_COMPENSATION, -150, 0x3130, 0x0000},  // B8.8, offset 15
      {OX_ISP_BACKLIGHT_COMPENSATION, 0, 0x3130, 0x0F00},
      {OX_ISP_DIGITAL_ZOOM, 15, 0x3168, 0x0180},  // U8.8
      {OX_ISP_PAN, 3, 0x316E, 0x004C},
      {OX_ISP_TILT, 10, 0x3170, 0x0100},
      {OX_ISP_TRIGGER_MODE, 2, 0x317A, 0x0382},
      {OX_ISP_EXPOSURE_MODE, 0, 0x3116, 0x0000},
      {OX_ISP_EXPOSURE_MODE, 1, 0x3116, 0x000C},
      {OX_ISP_WHITE_BALANCE_MODE, 0, 0x3136, 0x0007},
      {OX_ISP_WHITE_BALANCE_MODE, 1, 0x3136, 0x000F},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 6500, 0x3138, 6500},
      {OX_ISP_SPECIAL_EFFECT, 4, 0x3164, 0x000F},
      {OX_ISP_FLICK_MODE, 2, 0x317C, 0x3C01},
      {OX_ISP_FLICK_MODE, 3, 0x317C, 0x000E},
      {OX_ISP_FLIP, 3, 0x3162, 0x0003},
      {OX_ISP_JPEG_QUALITY, 80, 0x3180, 0x0050},
      {OX_ISP_GAIN, 16, 0x3124, 0x0010},
  };
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  for (const auto& c : cases) {
    // Clears the recorded writes, so each case is compared only with what its own setter sent.
    Forget(module);
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, c.value), 0) << c.property;
    // The first field false marks a module-controller write rather than an AP1302 one, and exactly
    // one write is allowed per property.
    EXPECT_EQ(Writes(module), (std::vector<RegisterWrite>{{false, c.reg, c.word}}))
        << "property " << c.property << " value " << c.value;
  }
}

// Exposure times are plain microseconds, too wide for one word: 100000 is 0x186A0, so 0x0001 goes
// to the high register and 0x86A0 to the register two above it, high word first.
TEST_F(QbsPropertiesTest, ExposureTimesTakeTwoWords) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  struct Case {
    OX_ISP_IMAGE_PROPERTIES property;
    uint16_t high;
  };
  for (const Case& c : {Case{OX_ISP_EXPOSURE_TIME, 0x3118}, Case{OX_ISP_EXPOSURE_MIN_TIME, 0x310C},
                        Case{OX_ISP_EXPOSURE_MAX_TIME, 0x3110}}) {
    Forget(module);
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, 100000), 0);
    const std::vector<RegisterWrite> expected = {
        {false, c.high, 0x0001}, {false, static_cast<uint16_t>(c.high + 2), 0x86A0}};
    EXPECT_EQ(Writes(module), expected) << c.property;
    int value = 0;
    int automatic = 0;
    // Reading back must join the two words into the value that was set.
    EXPECT_EQ(OxGetISPImageProcessing(camera, c.property, value, automatic), 0);
    EXPECT_EQ(value, 100000);
  }
}

// One getter case: the word planted in a register and the public value it must decode to.
struct Decoding {
  OX_ISP_IMAGE_PROPERTIES property;
  uint16_t reg;
  uint16_t word;
  int value;
};

TEST_F(QbsPropertiesTest, GettersDecodeTheRegisterWords) {
  const Decoding cases[] = {
      {OX_ISP_BRIGHTNESS, 0x313E, 0x1800, 5},
      {OX_ISP_BRIGHTNESS, 0x313E, 0x0733, -5},  // -0.55 -> -5 (two decimals, then truncated)
      {OX_ISP_CONTRAST, 0x3144, 0x9000, 40},
      {OX_ISP_CONTRAST, 0x3144, 0x0000, -50},
      {OX_ISP_GAMMA, 0x3150, 0x2333, 22},  // 2.19995 -> 2.2
      {OX_ISP_BACKLIGHT_COMPENSATION, 0x3130, 0x0000, -150},
      {OX_ISP_BACKLIGHT_COMPENSATION, 0x3130, 0x0F00, 0},
      {OX_ISP_DIGITAL_ZOOM, 0x3168, 0x0180, 15},
      {OX_ISP_TRIGGER_MODE, 0x317A, 0x0390, 0},  // the mode sits in the low bits
      {OX_ISP_TRIGGER_MODE, 0x317A, 0x0383, 3},
      {OX_ISP_FLICK_MODE, 0x317C, 0x3C01, 2},
      {OX_ISP_SPECIAL_EFFECT, 0x3164, 0x0006, 2},
      {OX_ISP_GAIN, 0x3124, 0x7F20, 0x20},  // the low byte
      {OX_ISP_JPEG_QUALITY, 0x3180, 0x00E9, 233},
  };
  auto camera = Open(kQbs);
  for (const auto& c : cases) {
    // Plants the word in the simulated register, so the getter decodes exactly this word.
    Poke(camera, c.reg, c.word);
    // Seeded with odd values, so a getter that leaves the output untouched cannot pass by chance.
    int value = 12345;
    int automatic = 7;
    EXPECT_EQ(OxGetISPImageProcessing(camera, c.property, value, automatic), 0) << c.property;
    EXPECT_EQ(value, c.value) << "property " << c.property << " word " << c.word;
  }
}

// A flick-mode word with no entry in the mode map still returns success but leaves the caller's
// value unchanged.
TEST_F(QbsPropertiesTest, ModeWordOutsideTheMapLeavesTheValue) {
  auto camera = Open(kQbs);
  Poke(camera, 0x317C, 0x1234);
  int value = 99;
  int automatic = 0;
  EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_FLICK_MODE, value, automatic), 0);
  EXPECT_EQ(value, 99);
}

// The automatic flag reports each property's state under the current mode, not the value written
// for it.
TEST_F(QbsPropertiesTest, AutomaticFlagsFollowTheModes) {
  auto camera = Open(kQbs);
  struct Case {
    int exposureMode;
    int exposure, minimum, gain;
  };
  // The exposure time and gain flags follow the exposure mode, while the minimum and maximum
  // limits report the opposite, so one field covers both.
  for (const Case& c : {Case{0, 0, 1, 0}, Case{1, 1, 0, 1}}) {
    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, c.exposureMode), 0);
    int value = 0;
    int automatic = -1;
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EXPOSURE_TIME, value, automatic), 0);
    EXPECT_EQ(automatic, c.exposure);
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EXPOSURE_MIN_TIME, value, automatic), 0);
    EXPECT_EQ(automatic, c.minimum);
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EXPOSURE_MAX_TIME, value, automatic), 0);
    EXPECT_EQ(automatic, c.minimum);
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_GAIN, value, automatic), 0);
    EXPECT_EQ(automatic, c.gain);
  }
  // The white balance temperature's automatic flag equals the white balance mode itself.
  for (int mode : {0, 1}) {
    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_WHITE_BALANCE_MODE, mode), 0);
    int value = 0;
    int automatic = -1;
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_WHITE_BALANCE_TEMPERATURE, value, automatic),
              0);
    EXPECT_EQ(automatic, mode);
  }
}

// One refused setter call and a fragment of the error it must log.
struct Refusal {
  OX_ISP_IMAGE_PROPERTIES property;
  int value;
  const char* message;
};

// Values of scaled properties appear in the messages in real units (11 as 1.1, 80 as 8), while
// gain, modes and times appear as given; the bounds are inclusive, so one step past either end is
// refused.
TEST_F(QbsPropertiesTest, OutOfRangeValuesNeverReachTheModule) {
  const Refusal cases[] = {
      {OX_ISP_GAIN, 0, "Exposure Gain out of range: 0 (valid range: 1 ~ 255)"},
      {OX_ISP_GAIN, 256, "Exposure Gain out of range: 256 (valid range: 1 ~ 255)"},
      {OX_ISP_BRIGHTNESS, 11, "Brightness out of range: 1.1 (valid range: -1 ~ 1)"},
      {OX_ISP_CONTRAST, -51, "Contrast out of range: -5.1"},
      {OX_ISP_SATURATION, -1, "Saturation out of range"},
      {OX_ISP_GAMMA, 3, "Gamma out of range: 0.3 (valid range: 0.4 ~ 7.9)"},
      {OX_ISP_GAMMA, 80, "Gamma out of range: 8"},
      {OX_ISP_DENOISE, 21, "Denoise out of range"},
      {OX_ISP_SHARPNESS, -21, "Sharpness out of range"},
      {OX_ISP_BACKLIGHT_COMPENSATION, 151, "Backlight Compensation out of range"},
      {OX_ISP_DIGITAL_ZOOM, 9, "Digital Zoom out of range"},
      {OX_ISP_PAN, 11, "Pan out of range"},
      {OX_ISP_TILT, -1, "Tilt out of range"},
      {OX_ISP_EXPOSURE_MODE, 3, "Exposure Mode out of range: 3 (valid range: 0 ~ 2)"},
      {OX_ISP_EXPOSURE_TIME, 0, "Exposure Time out of range: 0 (valid range: 1 ~ 1000000)"},
      {OX_ISP_EXPOSURE_MIN_TIME, 1000001, "Exposure Minimum Time out of range"},
      {OX_ISP_EXPOSURE_MAX_TIME, 0, "Exposure Upper Time out of range"},
      {OX_ISP_WHITE_BALANCE_MODE, 2, "White Balance Mode out of range"},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 2299, "White Balance Temperature out of range"},
      {OX_ISP_FLIP, 4, "Flip out of range"},
      {OX_ISP_SPECIAL_EFFECT, -1, "Special Effects out of range"},
      {OX_ISP_TRIGGER_MODE, 4, "Trigger Mode out of range"},
      {OX_ISP_FLICK_MODE, 4, "Flick Mode out of range"},
      {OX_ISP_JPEG_QUALITY, 256, "JPEG Quality out of range"},
  };
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  for (const auto& c : cases) {
    Forget(module);
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, c.value), -1) << c.property;
    EXPECT_TRUE(log.Contains(c.message)) << c.message << "\n" << log.Text();
    EXPECT_TRUE(log.Contains("[error] [Set")) << log.Text();
    // An empty bridge log means the range check ran before any bus traffic.
    EXPECT_TRUE(module.Bridge().Log().empty()) << c.message;
  }
}

// Property numbers outside the enumeration fail in the setter, the getter and the range query
// alike, and each failure logs the number it got.
TEST_F(QbsPropertiesTest, UnknownPropertyIsRefused) {
  auto camera = Open(kQbs);
  int value = 0;
  int automatic = 0;
  int step = 0;
  EXPECT_EQ(OxSetISPImageProcessing(camera, static_cast<OX_ISP_IMAGE_PROPERTIES>(29), 1), -1);
  EXPECT_TRUE(log.Contains("SetISPImageProcessing failed: PropID: 29"));
  EXPECT_EQ(
      OxGetISPImageProcessing(camera, static_cast<OX_ISP_IMAGE_PROPERTIES>(-1), value, automatic),
      -1);
  EXPECT_TRUE(log.Contains("GetISPImageProcessing failed: PropID: -1"));
  // The same variable is passed for three outputs, since only the return code and the log are
  // checked.
  EXPECT_EQ(OxGetISPImageProcessingRange(camera, static_cast<OX_ISP_IMAGE_PROPERTIES>(29), value,
                                         value, step, value),
            -1);
  EXPECT_TRUE(log.Contains("GetISPImageProcessingRange failed: PropID: 29"));
}

// Ranges come back in the same units the setters take: gamma's 4 to 79 is 0.4 to 7.9, matching the
// refusal message above.
TEST_F(QbsPropertiesTest, RangesInPublicUnits) {
  struct Range {
    OX_ISP_IMAGE_PROPERTIES property;
    int min, max, step, def;
  };
  const Range cases[] = {
      {OX_ISP_GAMMA, 4, 79, 1, 22},
      {OX_ISP_EHDR_ATM_WEIGHT, 0, 100, 0, 25},  // a step of 0.01 x 25 truncates to 0
      {OX_ISP_BRIGHTNESS, -10, 10, 1, 0},
      {OX_ISP_BACKLIGHT_COMPENSATION, -150, 150, 1, 10},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 2300, 15000, 1, 5000},
      {OX_ISP_JPEG_QUALITY, 0, 255, 1, 233},
  };
  auto camera = Open(kQbs);
  for (const auto& c : cases) {
    int min = 0, max = 0, step = 0, def = 0;
    EXPECT_EQ(OxGetISPImageProcessingRange(camera, c.property, min, max, step, def), 0);
    EXPECT_EQ(std::vector<int>({min, max, step, def}),
              std::vector<int>({c.min, c.max, c.step, c.def}))
        << c.property;
  }
}

// The limit defaults depend on the current stream format: 1080p UYVY gives 20 and 33333, and 2160p
// MJPEG gives a minimum of 40, while the maximum bound stays at 1000000.
TEST_F(QbsPropertiesTest, ExposureLimitDefaultsComeFromTheExposureFile) {
  auto camera = Open(kQbs);
  // Sets the format the range query looks up in the exposure file.
  StreamFormat(kQbs, 1920, 1080, V4L2_PIX_FMT_UYVY);
  int min = 0, max = 0, step = 0, def = 0;
  EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MIN_TIME, min, max, step, def), 0);
  EXPECT_EQ(def, 20);
  EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MAX_TIME, min, max, step, def), 0);
  EXPECT_EQ(def, 33333);
  EXPECT_EQ(max, 1000000);
  StreamFormat(kQbs, 3840, 2160, V4L2_PIX_FMT_MJPEG);
  EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MIN_TIME, min, max, step, def), 0);
  EXPECT_EQ(def, 40);
}

// Each file below fails in its own way: no matching size, values that are not numbers, ranges that
// are not a list, YAML that does not parse, or no QBS key at all; every one must leave the table's
// 16666 and 66666.
TEST_F(QbsPropertiesTest, ExposureFileWithoutAnEntryKeepsTheTableDefaults) {
  auto camera = Open(kQbs);
  StreamFormat(kQbs, 1920, 1080, V4L2_PIX_FMT_UYVY);
  TempDir dir;
  // The library then looks for OxExposure.yaml in this temporary directory.
  setenv("ORVANESDK_CONFIG_PATH", dir.Path().c_str(), 1);
  const std::string files[] = {
      // No entry for 1920x1080.
      "QBS:\n  sensors:\n    camera:\n      formats:\n        UYVY:\n          ranges:\n"
      "            - {width: 640, height: 480, min: 1, max: 2}\n",
      // Entries that are not numbers, or no ranges at all.
      "QBS:\n  sensors:\n    camera:\n      formats:\n        UYVY:\n          ranges:\n"
      "            - {width: 1920, height: 1080, min: short, max: long}\n",
      "QBS:\n  sensors:\n    camera:\n      formats:\n        UYVY: {ranges: 7}\n",
      "QBS: [unclosed\n",
      "ZEPS: {sensors: {camera: {}}}\n",
  };
  for (const auto& text : files) {
    // Rewritten before each query, so every file is judged on its own.
    dir.Write("OxExposure.yaml", text);
    int min = 0, max = 0, step = 0, def = 0;
    EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MIN_TIME, min, max, step, def),
              0);
    EXPECT_EQ(def, 16666) << text;
    EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MAX_TIME, min, max, step, def),
              0);
    EXPECT_EQ(def, 66666) << text;
  }
}

// The exposure file is optional: without it the limits keep the table's
// defaults, and its absence is told once, at debug level.
TEST_F(QbsPropertiesTest, MissingExposureFileIsToldOnceAtDebugLevel) {
  auto camera = Open(kQbs);
  // Points the library at a directory that does not exist, so the exposure file cannot be found.
  setenv("ORVANESDK_CONFIG_PATH", "/nonexistent", 1);
  // Two queries, so a second report of the missing file would show up in the log.
  for (int query = 0; query < 2; ++query) {
    int min = 0, max = 0, step = 0, def = 0;
    EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MIN_TIME, min, max, step, def),
              0);
    EXPECT_EQ(def, 16666);
  }
  // Restoring defaults also runs through the exposure limits, and it too must not log an error or
  // report the file again.
  EXPECT_EQ(OxSetISPImageProcessingDefault(camera), 0);
  const std::string text = log.Text();
  EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
  const auto told = text.find("[debug] [GetISPExposureRange][");
  ASSERT_NE(told, std::string::npos) << text;
  EXPECT_NE(text.find("OxExposure.yaml", told), std::string::npos) << text;
  // Searching from the end of the first debug line finds no second mention of the file, so it was
  // reported exactly once.
  EXPECT_EQ(text.find("OxExposure.yaml", text.find('\n', told)), std::string::npos) << text;
}

}  // namespace
