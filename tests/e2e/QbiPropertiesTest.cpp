// ISP properties and sensor state of the QBI camera through the public API,
// checked on the native register accesses the simulated bridge carried to
// its AP1302 and on the registers the ISP then holds.
#include <linux/usb/video.h>

#include <fstream>
#include <iterator>

#include "e2e/MakerBoard.h"
#include "support/TempDir.h"
#include "virtual/modules/QbiModule.h"

namespace {

using maker_test::kQbi;
using maker_test::MakerBoard;

// One native register write as it reached the bridge (selector 5).
struct NativeWrite {
  uint16_t reg;
  uint16_t value;
  bool operator==(const NativeWrite& other) const {
    return reg == other.reg && value == other.value;
  }
};

std::ostream& operator<<(std::ostream& out, const NativeWrite& write) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%04X=0x%04X", write.reg, write.value);
  return out << text;
}

class QbiPropertiesTest : public MakerBoard {
 protected:
  void SetUp() override {
    MakerBoard::SetUp();
    camera = Open(kQbi);
    module = ox::virt::FindQbiModule(*board, "/dev/video4");
    ASSERT_TRUE(module);
    Forget();
  }

  void Forget() {
    module->Bridge().ClearLog();
    log.Clear();
  }

  // The native writes since the last Forget, in order.
  std::vector<NativeWrite> Writes() const {
    std::vector<NativeWrite> writes;
    for (const auto& request : module->Bridge().Log()) {
      if (request.selector != 5 || request.query != UVC_SET_CUR || request.data.size() != 5 ||
          request.data[0] != 0) {
        continue;
      }
      writes.push_back({static_cast<uint16_t>(request.data[1] << 8 | request.data[2]),
                        static_cast<uint16_t>(request.data[3] << 8 | request.data[4])});
    }
    return writes;
  }

  // The values of the ISP-reset requests (selector 9) since the last Forget.
  std::vector<int> IspResets() const {
    std::vector<int> values;
    for (const auto& request : module->Bridge().Log()) {
      if (request.selector == 9 && request.query == UVC_SET_CUR && request.data.size() == 1) {
        values.push_back(request.data[0]);
      }
    }
    return values;
  }

  void Poke(uint16_t reg, uint16_t value) { ASSERT_EQ(OxAP1302I2CWrite(camera, reg, value), 0); }
  uint16_t Peek(uint16_t reg) const { return module->Isp().Peek(reg); }

  std::shared_ptr<OxCamera> camera;
  std::shared_ptr<ox::virt::QbiModule> module;
};

struct Encoding {
  OX_ISP_IMAGE_PROPERTIES property;
  int value;  // public: real properties times 10
  uint16_t reg;
  uint16_t word;
};

TEST_F(QbiPropertiesTest, SettersWriteTheAP1302Encodings) {
  const Encoding cases[] = {
      {OX_ISP_BRIGHTNESS, -5, 0x7000, 0xF800},  // S4.12: -0.5
      {OX_ISP_BRIGHTNESS, 10, 0x7000, 0x1000},
      {OX_ISP_CONTRAST, -50, 0x7002, 0xB000},  // -5
      {OX_ISP_GAMMA, 22, 0x700A, 0x2333},      // 2 x 4096 + truncate(0.2 x 4096)
      {OX_ISP_SATURATION, 25, 0x7006, 0x2800},
      {OX_ISP_DENOISE, -10, 0x700C, 0xF000},
      {OX_ISP_SHARPNESS, 15, 0x7010, 0x1800},
      {OX_ISP_BACKLIGHT_COMPENSATION, -15, 0x501A, 0xFE80},  // S8.8: -1.5
      {OX_ISP_BACKLIGHT_COMPENSATION, 150, 0x501A, 0x0F00},
      {OX_ISP_DIGITAL_ZOOM, 15, 0x1010, 0x0180},  // U8.8
      {OX_ISP_PAN, 5, 0x118C, 0x0080},
      {OX_ISP_TILT, 10, 0x118E, 0x0100},
      {OX_ISP_JPEG_QUALITY, 80, 0x1018, 0x4450},  // OR 0x4400
      {OX_ISP_WHITE_BALANCE_MODE, 0, 0x5100, 0x1157},
      {OX_ISP_WHITE_BALANCE_MODE, 1, 0x5100, 0x115F},  // OR 0x1150
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 6500, 0x510A, 6500},
      {OX_ISP_EXPOSURE_MODE, 0, 0x5002, 0x0290},
      {OX_ISP_EXPOSURE_MODE, 1, 0x5002, 0x029C},  // OR 0x0290
      {OX_ISP_SPECIAL_EFFECT, 4, 0x1016, 0x000F},
      {OX_ISP_FLICK_MODE, 2, 0x5440, 0x3C01},
      {OX_ISP_FLICK_MODE, 3, 0x5440, 0x000E},
      {OX_ISP_FLIP, 3, 0x100C, 0x0003},
      {OX_ISP_GAIN, 16, 0x5006, 0x1000},  // gain x 256
  };
  for (const auto& c : cases) {
    Forget();
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, c.value), 0) << c.property;
    EXPECT_EQ(Writes(), (std::vector<NativeWrite>{{c.reg, c.word}}))
        << "property " << c.property << " value " << c.value;
    EXPECT_EQ(Peek(c.reg), c.word) << c.property;
  }
}

// The exposure time is two native registers; its limits travel through the
// tunnel to the ISP's bus address.
TEST_F(QbiPropertiesTest, ExposureTimesTakeTwoWords) {
  struct Case {
    OX_ISP_IMAGE_PROPERTIES property;
    uint16_t high;
    bool native;
  };
  for (const Case& c :
       {Case{OX_ISP_EXPOSURE_TIME, 0x500C, true}, Case{OX_ISP_EXPOSURE_MIN_TIME, 0x2024, false},
        Case{OX_ISP_EXPOSURE_MAX_TIME, 0x2028, false}}) {
    Forget();
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, 100000), 0) << c.property;
    EXPECT_EQ(Peek(c.high), 0x0001) << c.property;
    EXPECT_EQ(Peek(c.high + 2), 0x86A0) << c.property;
    EXPECT_EQ(Writes().size(), c.native ? 2U : 0U) << c.property;
    int value = 0;
    int automatic = 0;
    EXPECT_EQ(OxGetISPImageProcessing(camera, c.property, value, automatic), 0);
    EXPECT_EQ(value, 100000) << c.property;
  }
}

struct Decoding {
  OX_ISP_IMAGE_PROPERTIES property;
  uint16_t reg;
  uint16_t word;
  int value;
};

TEST_F(QbiPropertiesTest, GettersDecodeTheRegisterWords) {
  const Decoding cases[] = {
      {OX_ISP_BRIGHTNESS, 0x7000, 0xF800, -5},
      {OX_ISP_CONTRAST, 0x7002, 0xB000, -50},
      {OX_ISP_GAMMA, 0x700A, 0x2333, 22},
      {OX_ISP_BACKLIGHT_COMPENSATION, 0x501A, 0xFE80, -15},
      {OX_ISP_BACKLIGHT_COMPENSATION, 0x501A, 0x0F00, 150},  // not above 0x0FFF: positive
      {OX_ISP_EXPOSURE_MODE, 0x5002, 0x029C, 1},             // the low nibble through the map
      {OX_ISP_EXPOSURE_MODE, 0x5002, 0x0290, 0},
      {OX_ISP_WHITE_BALANCE_MODE, 0x5100, 0x115F, 1},
      {OX_ISP_SPECIAL_EFFECT, 0x1016, 0x0036, 2},
      {OX_ISP_FLICK_MODE, 0x5440, 0x3C01, 2},
      {OX_ISP_FLIP, 0x100C, 0x0006, 2},  // the low two bits
      {OX_ISP_JPEG_QUALITY, 0x1018, 0x4450, 80},
      {OX_ISP_GAIN, 0x5006, 0x1080, 16},  // the high byte
  };
  for (const auto& c : cases) {
    Poke(c.reg, c.word);
    int value = 12345;
    int automatic = 7;
    EXPECT_EQ(OxGetISPImageProcessing(camera, c.property, value, automatic), 0) << c.property;
    EXPECT_EQ(value, c.value) << "property " << c.property << " word " << c.word;
  }
}

TEST_F(QbiPropertiesTest, ModeWordOutsideTheMapLeavesTheValue) {
  Poke(0x5440, 0x1234);
  int value = 99;
  int automatic = 0;
  EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_FLICK_MODE, value, automatic), 0);
  EXPECT_EQ(value, 99);
}

// The flags follow the exposure mode as its getter reports it.
TEST_F(QbiPropertiesTest, AutomaticFlagsFollowTheModes) {
  struct Case {
    uint16_t exposureMode;
    int exposureFlag;
    int limitFlag;
    int gainFlag;
  };
  for (const Case& c : {Case{0x0290, 0, 1, 0}, Case{0x029C, 1, 0, 1}, Case{0x0299, 0, 1, 1}}) {
    Poke(0x5002, c.exposureMode);
    int value = 0;
    int flag = -1;
    ASSERT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EXPOSURE_TIME, value, flag), 0);
    EXPECT_EQ(flag, c.exposureFlag) << c.exposureMode;
    ASSERT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EXPOSURE_MIN_TIME, value, flag), 0);
    EXPECT_EQ(flag, c.limitFlag) << c.exposureMode;
    ASSERT_EQ(OxGetISPImageProcessing(camera, OX_ISP_GAIN, value, flag), 0);
    EXPECT_EQ(flag, c.gainFlag) << c.exposureMode;
  }
}

TEST_F(QbiPropertiesTest, RefusalsNameTheSettingAndTouchNothing) {
  struct Case {
    OX_ISP_IMAGE_PROPERTIES property;
    int value;
    const char* message;
  };
  const Case cases[] = {
      {OX_ISP_GAIN, 0, "Gain out of range: 0 (valid range: 1 ~ 255)"},
      {OX_ISP_GAIN, 256, "Gain out of range: 256 (valid range: 1 ~ 255)"},
      {OX_ISP_EXPOSURE_MIN_TIME, 1000001,
       "Exposure Time out of range: 1000001 (valid range: 1 ~ 1000000)"},
      {OX_ISP_EXPOSURE_MODE, 3, "Exposure Mode out of range: 3 (valid range: 0 ~ 2)"},
      {OX_ISP_JPEG_QUALITY, 256, "JPEG Quality out of range: 256"},
  };
  for (const auto& c : cases) {
    Forget();
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, c.value), -1) << c.property;
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    EXPECT_TRUE(Writes().empty()) << c.property;
  }
  // QBI modules have no trigger mode.
  EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_TRIGGER_MODE, 1), -1);
}

TEST_F(QbiPropertiesTest, SensorStateRegisters) {
  Poke(0x5002, 0x0290);  // manual: the current gain is the set one
  Poke(0x5006, 0x00FF);
  uint8_t gain = 0;
  ASSERT_EQ(OxGetCurrentGain(camera, gain), 0);
  EXPECT_EQ(gain, 1);  // a high byte of 0 is reported as 1
  Poke(0x5006, 0x0400);
  ASSERT_EQ(OxGetCurrentGain(camera, gain), 0);
  EXPECT_EQ(gain, 4);

  uint16_t throughput = 0;
  ASSERT_EQ(OxSetThroughPut(camera, 0x0FFF), 0);  // ten bits are kept
  EXPECT_EQ(Peek(0x6132), 0xFFC0);
  ASSERT_EQ(OxGetThroughPut(camera, throughput), 0);
  EXPECT_EQ(throughput, 0x03FF);

  uint8_t fps = 0;
  ASSERT_EQ(OxSetMaxFPS(camera, 25), 0);
  EXPECT_EQ(Peek(0x2020), 0x1900);
  ASSERT_EQ(OxGetMaxFPS(camera, fps), 0);
  EXPECT_EQ(fps, 25);
}

// The board's bridge (24.07.03.01) knows the automatic-gain mode, which
// starts from one frame period of the frame-rate limit.
TEST_F(QbiPropertiesTest, AutomaticGainModeStartsFromOneFramePeriod) {
  Poke(0x2020, 0x1E00);  // 30 frames per second
  Forget();
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, 2), 0) << log.Text();
  EXPECT_EQ(Writes(),
            (std::vector<NativeWrite>{{0x500C, 0x0000}, {0x500E, 0x8235}, {0x5002, 0x0299}}));
  Poke(0x2020, 0x0000);  // no limit: no period
  Forget();
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, 2), 0);
  EXPECT_EQ(Writes(), (std::vector<NativeWrite>{{0x5002, 0x0299}}));
  int mode = 0;
  int automatic = 0;
  ASSERT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, mode, automatic), 0);
  EXPECT_EQ(mode, 2);
}

// In the automatic-gain mode the exposure is held at one frame period: a
// new frame-rate limit writes the new period first.
TEST_F(QbiPropertiesTest, FrameRateLimitInAutomaticGainModeWritesThePeriod) {
  Poke(0x5002, 0x0299);
  Forget();
  ASSERT_EQ(OxSetMaxFPS(camera, 25), 0);
  EXPECT_EQ(Writes(),
            (std::vector<NativeWrite>{{0x500C, 0x0000}, {0x500E, 40000}, {0x2020, 0x1900}}));
  Poke(0x5002, 0x029C);
  Forget();
  ASSERT_EQ(OxSetMaxFPS(camera, 30), 0);
  EXPECT_EQ(Writes(), (std::vector<NativeWrite>{{0x2020, 0x1E00}}));
}

TEST_F(QbiPropertiesTest, TimestampCountsFromItsReset) {
  ASSERT_EQ(OxResetTimestamp(camera), 0);
  ox::platform::Current().SleepFor(std::chrono::milliseconds(5500));
  float seconds = 0;
  ASSERT_EQ(OxGetTimestamp(camera, seconds), 0);
  // 00 00 00 05 80 00 00 00, and the little time the reads themselves took.
  EXPECT_NEAR(seconds, 5.5F, 0.001F);
}

// The counters restart on a streaming sensor (0x601A bit 9 clear): the
// reset bits are set in 0x6126 by a read-modify-write.
TEST_F(QbiPropertiesTest, CountersRestartOnAStreamingSensor) {
  OX_SENSOR_MODE mode = OX_SENSOR_MODE_STANDBY;
  ASSERT_EQ(OxGetSensorWorkMode(camera, mode), 0);
  EXPECT_EQ(mode, OX_SENSOR_MODE_ACTIVE);
  ox::platform::Current().SleepFor(std::chrono::seconds(2));
  Forget();
  ASSERT_EQ(OxResetFrameCount(camera), 0);
  EXPECT_EQ(Writes(), (std::vector<NativeWrite>{{0x6126, 0x0200}}));
  uint8_t frames = 99;
  ASSERT_EQ(OxGetFrameCount(camera, frames), 0);
  EXPECT_EQ(frames, 0);
}

// The board's QBI camera (product 0c21) is no eHDR product: the mode and
// the numbers are refused before any register is touched.
TEST_F(QbiPropertiesTest, EHDRIsRefusedOnOtherProducts) {
  EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_MODE, 1), -1);
  EXPECT_TRUE(log.Contains("eHDR Mode is not supported on this device.")) << log.Text();
  EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, 2), -1);
  EXPECT_TRUE(log.Contains("eHDR Min Number is not supported on this device.")) << log.Text();
  EXPECT_TRUE(Writes().empty());
}

// The export holds every register the ISP's configuration maps touch, so
// that decoding it gives back the ISP's settings and its boot-data header.
TEST_F(QbiPropertiesTest, ExportedConfigurationDecodesToTheISPsSettings) {
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_BRIGHTNESS, -5), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_JPEG_QUALITY, 90), 0);
  TempDir dir;
  const std::string image = dir.Path() + "/qbi.bin";
  const std::string json = dir.Path() + "/qbi.json";
  ASSERT_EQ(OxExportSensorConfig(camera, image), 0) << log.Text();
  std::ifstream file(image, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 35U);
  EXPECT_EQ(bytes.substr(0, 11), std::string("QBI camera", 11));  // with its NUL
  EXPECT_EQ((bytes.size() - 35) % 4, 0U);
  ASSERT_EQ(OxDecodeSensorConfig(image, json), 0) << log.Text();
  std::ifstream decoded(json);
  const std::string text((std::istreambuf_iterator<char>(decoded)),
                         std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"JpegQual\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"ProductName\""), std::string::npos) << text;
}

// An ISP that has booted (boot-data stage 0x6002 = 0) is not reset
// before the product check.
TEST_F(QbiPropertiesTest, ProductCheckLeavesABootedISPRunning) {
  std::string product;
  std::string color;
  OxCheckProduct(camera, product, color);
  EXPECT_TRUE(IspResets().empty());
}

// An ISP that answers but has not booted is reset first: the bridge drives
// its reset line low, then high again, and the ISP runs after it.
TEST_F(QbiPropertiesTest, ProductCheckPulsesTheResetOfAnISPThatHasNotBooted) {
  uint8_t damaged = 'X';  // inside the product name: the header's checksum no longer holds
  ASSERT_EQ(OxGenericI2CWrite(camera, 0x54, 2, 0x0015, 1, &damaged), 0);
  uint8_t reboot[] = {0x00, 0x14};
  ASSERT_EQ(OxGenericI2CWrite(camera, 0x3D, 2, 0xF05A, 2, reboot), 0);
  Forget();
  std::string product = "unchanged";
  std::string color;
  EXPECT_EQ(OxCheckProduct(camera, product, color), -1) << "its boot data is still damaged";
  EXPECT_EQ(IspResets(), (std::vector<int>{0, 1}));
  uint16_t chip = 0;
  EXPECT_EQ(OxAP1302I2CRead(camera, 0x0000, chip), 0) << "released: the ISP answers";
  EXPECT_EQ(chip, 0x0265);
  EXPECT_EQ(product, "unchanged");
}

}  // namespace
