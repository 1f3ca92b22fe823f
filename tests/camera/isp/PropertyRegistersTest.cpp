// The maps of the ISP properties the module controller and the AP1302
// keep, checked against the public property model, and the Get/Set pair
// over a transport made for the test: what one value looks like where it
// is kept, which is what the USB bridge, the sensor driver's V4L2 controls
// and the QBI bridge's native selector carry.
#include "camera/isp/PropertyRegisters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <variant>
#include <vector>

#include "camera/isp/OxISPTables.h"
#include "support/LogCapture.h"

namespace {

using ox::isp::ValueWidth;

double AsDouble(const ISPPropertyRange::Value& value) {
  return std::visit([](auto number) { return static_cast<double>(number); }, value);
}

// A row of its property's kind whose setter accepts exactly the public
// range, so that every public default can be written; none when the map
// does not keep the property.
void ExpectRowOfKindAndRange(const ox::isp::PropertyMap& map, int value, bool kept) {
  const auto property = static_cast<OX_ISP_IMAGE_PROPERTIES>(value);
  const auto* row = ox::isp::FindPropertyRegister(map, property);
  if (!kept) {
    EXPECT_EQ(row, nullptr) << value;
    return;
  }
  ASSERT_NE(row, nullptr) << value;
  EXPECT_EQ(row->property, property);
  const ISPPropertyRange& range = ISPRangesMap.at(property);
  EXPECT_EQ(ox::isp::IsRealEncoding(row->encoding), range.valueType == kISPRealProperty) << value;
  EXPECT_EQ(row->min, AsDouble(range.min)) << value;
  EXPECT_EQ(row->max, AsDouble(range.max)) << value;
  if (row->encoding == ox::isp::Encoding::Modes) {
    EXPECT_EQ(row->modeCount, static_cast<size_t>(row->max) + 1) << value;
  }
}

// Every property up to the trigger mode lives in the controller, all but
// the trigger mode in the AP1302's map; the eHDR settings in neither.
TEST(PropertyRegisters, EveryPropertyOfAMapHasARowOfItsKindAndRange) {
  struct Map {
    const ox::isp::PropertyMap& map;
    int last;
  };
  for (const Map& m : {Map{ox::isp::ModuleControllerProperties(), OX_ISP_TRIGGER_MODE},
                       Map{ox::isp::AP1302Properties(), OX_ISP_JPEG_QUALITY}}) {
    for (int value = -1; value <= OX_ISP_EHDR_ATM_MAX + 1; ++value) {
      ExpectRowOfKindAndRange(m.map, value, value >= 0 && value <= m.last);
    }
  }
}

// Values kept by key, each access recorded; reads of `failing` fail.
class RecordingTransport : public ox::isp::ValueTransport {
 public:
  using Access = std::tuple<char, uint32_t, ValueWidth, uint32_t>;

  explicit RecordingTransport(
      const ox::isp::PropertyMap& map = ox::isp::ModuleControllerProperties())
      : map(map) {}

  int ReadValue(uint32_t key, ValueWidth width, uint32_t& raw) override {
    if (failing.count(key)) return -1;
    raw = values[key];
    log.emplace_back('r', key, width, raw);
    return 0;
  }
  int WriteValue(uint32_t key, ValueWidth width, uint32_t raw) override {
    values[key] = raw;
    log.emplace_back('w', key, width, raw);
    return 0;
  }

  const ox::isp::PropertyMap& Properties() const override { return map; }

  const ox::isp::PropertyMap& map;
  std::map<uint32_t, uint32_t> values;
  std::set<uint32_t> failing;
  std::vector<Access> log;
};

TEST(PropertyRegisters, AValueTravelsAsOneRawValueOfItsWidth) {
  RecordingTransport transport;
  const OxCallSite site = OX_CALL_SITE;
  ASSERT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_EXPOSURE_TIME, 100000), 0);
  ASSERT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_CONTRAST, 2.5), 0);
  ASSERT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_TRIGGER_MODE, 2), 0);
  const std::vector<RecordingTransport::Access> writes = {
      {'w', 0x3118, ValueWidth::Bits32, 100000},
      {'w', 0x3144, ValueWidth::Bits16, 0x7800},
      {'w', 0x317A, ValueWidth::Bits16, 0x0382},
  };
  EXPECT_EQ(transport.log, writes);

  double contrast = 0;
  int flag = -1;
  ASSERT_EQ(ox::isp::GetProperty(transport, OX_ISP_CONTRAST, contrast, flag), 0);
  EXPECT_EQ(contrast, 2.5);
  EXPECT_EQ(flag, 0);
}

TEST(PropertyRegisters, AutomaticFlagFollowsTheModeReadThroughTheSameTransport) {
  RecordingTransport transport;
  transport.values[0x3118] = 33333;
  transport.values[0x3116] = 0x000C;  // automatic exposure
  int value = 0;
  int flag = -1;
  ASSERT_EQ(ox::isp::GetProperty(transport, OX_ISP_EXPOSURE_TIME, value, flag), 0);
  EXPECT_EQ(value, 33333);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(ox::isp::GetProperty(transport, OX_ISP_EXPOSURE_MIN_TIME, value, flag), 0);
  EXPECT_EQ(flag, 0);

  // A mode that cannot be read fails the getter and leaves its outputs.
  transport.failing.insert(0x3116);
  value = 7;
  flag = 7;
  EXPECT_EQ(ox::isp::GetProperty(transport, OX_ISP_GAIN, value, flag), -1);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(flag, 7);
}

TEST(PropertyRegisters, RefusalsNeverReachTheTransport) {
  RecordingTransport transport;
  LogCapture log;
  const OxCallSite site{"SetGain", 12};
  EXPECT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_GAIN, 256), -1);
  EXPECT_TRUE(
      log.Contains("[error] [SetGain][12] Exposure Gain out of range: 256 (valid range: "
                   "1 ~ 255)\n"))
      << log.Text();
  EXPECT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_EXPOSURE_TIME, 50, {100, 200}), -1);
  // An accessor of the other kind, or a property the controller does not keep.
  double real = 0;
  int value = 0;
  int flag = 0;
  EXPECT_EQ(ox::isp::GetProperty(transport, OX_ISP_GAIN, real, flag), -1);
  EXPECT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_BRIGHTNESS, 0), -1);
  EXPECT_EQ(ox::isp::GetProperty(transport, OX_ISP_EHDR_MODE, value, flag), -1);
  EXPECT_TRUE(transport.log.empty());
}

// The AP1302's own encodings (QBI): two's-complement fixed point without
// offsets, mode words carrying fixed control bits, the gain in the high
// byte. Real values are written as given; integer ones as given.
struct AP1302Encoding {
  OX_ISP_IMAGE_PROPERTIES property;
  double value;
  uint32_t reg;
  uint32_t word;
};

TEST(PropertyRegisters, AP1302SettersWriteTheISPsOwnWords) {
  const AP1302Encoding cases[] = {
      {OX_ISP_BRIGHTNESS, -0.5, 0x7000, 0xF800},  // S4.12
      {OX_ISP_BRIGHTNESS, -1.0, 0x7000, 0xF000},
      {OX_ISP_CONTRAST, -5.0, 0x7002, 0xB000},
      {OX_ISP_GAMMA, 2.2, 0x700A, 0x2333},
      {OX_ISP_SATURATION, 2.5, 0x7006, 0x2800},
      {OX_ISP_DENOISE, -2.0, 0x700C, 0xE000},
      {OX_ISP_SHARPNESS, 1.5, 0x7010, 0x1800},
      {OX_ISP_BACKLIGHT_COMPENSATION, -1.5, 0x501A, 0xFE80},  // S8.8
      {OX_ISP_BACKLIGHT_COMPENSATION, 15.0, 0x501A, 0x0F00},
      {OX_ISP_DIGITAL_ZOOM, 1.5, 0x1010, 0x0180},  // U8.8
      {OX_ISP_PAN, 0.5, 0x118C, 0x0080},
      {OX_ISP_TILT, 1.0, 0x118E, 0x0100},
      {OX_ISP_JPEG_QUALITY, 80, 0x1018, 0x4450},
      {OX_ISP_WHITE_BALANCE_MODE, 0, 0x5100, 0x1157},
      {OX_ISP_WHITE_BALANCE_MODE, 1, 0x5100, 0x115F},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 6500, 0x510A, 6500},
      {OX_ISP_EXPOSURE_MODE, 0, 0x5002, 0x0290},
      {OX_ISP_EXPOSURE_MODE, 1, 0x5002, 0x029C},
      {OX_ISP_EXPOSURE_MODE, 2, 0x5002, 0x0299},
      {OX_ISP_SPECIAL_EFFECT, 4, 0x1016, 0x000F},
      {OX_ISP_FLICK_MODE, 1, 0x5440, 0x3201},
      {OX_ISP_FLIP, 3, 0x100C, 0x0003},
      {OX_ISP_GAIN, 16, 0x5006, 0x1000},
      {OX_ISP_EXPOSURE_TIME, 100000, 0x500C, 100000},
      {OX_ISP_EXPOSURE_MIN_TIME, 1000, 0x2024, 1000},
      {OX_ISP_EXPOSURE_MAX_TIME, 1000000, 0x2028, 1000000},
  };
  const OxCallSite site = OX_CALL_SITE;
  for (const auto& c : cases) {
    RecordingTransport transport(ox::isp::AP1302Properties());
    const auto* row = ox::isp::FindPropertyRegister(transport.map, c.property);
    ASSERT_NE(row, nullptr) << c.property;
    const int result =
        ox::isp::IsRealEncoding(row->encoding)
            ? ox::isp::SetProperty(transport, site, c.property, c.value)
            : ox::isp::SetProperty(transport, site, c.property, static_cast<int>(c.value));
    ASSERT_EQ(result, 0) << c.property;
    ASSERT_EQ(transport.log.size(), 1U) << c.property;
    EXPECT_EQ(std::get<1>(transport.log[0]), c.reg) << c.property;
    EXPECT_EQ(std::get<3>(transport.log[0]), c.word)
        << "property " << c.property << " value " << c.value;
  }
}

TEST(PropertyRegisters, AP1302GettersReadTheISPsOwnWords) {
  const AP1302Encoding cases[] = {
      {OX_ISP_BRIGHTNESS, -0.5, 0x7000, 0xF800},
      {OX_ISP_CONTRAST, -5.0, 0x7002, 0xB000},
      {OX_ISP_BACKLIGHT_COMPENSATION, -1.5, 0x501A, 0xFE80},
      {OX_ISP_BACKLIGHT_COMPENSATION, 15.0, 0x501A, 0x0F00},  // not above 0x0FFF: positive
      {OX_ISP_BACKLIGHT_COMPENSATION, -240.0, 0x501A, 0x1000},
      {OX_ISP_EXPOSURE_MODE, 1, 0x5002, 0x029C},  // the low nibble through the map
      {OX_ISP_EXPOSURE_MODE, 2, 0x5002, 0xFFF9},
      {OX_ISP_WHITE_BALANCE_MODE, 1, 0x5100, 0x115F},
      {OX_ISP_WHITE_BALANCE_MODE, 0, 0x5100, 0x0007},
      {OX_ISP_SPECIAL_EFFECT, 2, 0x1016, 0x1236},
      {OX_ISP_FLICK_MODE, 2, 0x5440, 0x3C01},  // the whole word
      {OX_ISP_FLIP, 2, 0x100C, 0xFFFE},        // the low two bits
      {OX_ISP_JPEG_QUALITY, 80, 0x1018, 0x4450},
      {OX_ISP_GAIN, 0x12, 0x5006, 0x12FF},  // the high byte
  };
  for (const auto& c : cases) {
    RecordingTransport transport(ox::isp::AP1302Properties());
    transport.values[c.reg] = c.word;
    const auto* row = ox::isp::FindPropertyRegister(transport.map, c.property);
    ASSERT_NE(row, nullptr) << c.property;
    int flag = -1;
    if (ox::isp::IsRealEncoding(row->encoding)) {
      double value = 99;
      ASSERT_EQ(ox::isp::GetProperty(transport, c.property, value, flag), 0) << c.property;
      EXPECT_EQ(value, c.value) << "property " << c.property << " word " << c.word;
    } else {
      int value = 99;
      ASSERT_EQ(ox::isp::GetProperty(transport, c.property, value, flag), 0) << c.property;
      EXPECT_EQ(value, static_cast<int>(c.value))
          << "property " << c.property << " word " << c.word;
    }
  }
}

// The flags follow the exposure mode as its getter reports it: the low
// nibble of 0x5002 through the map.
TEST(PropertyRegisters, AP1302FlagsFollowTheModeNibble) {
  RecordingTransport transport(ox::isp::AP1302Properties());
  transport.values[0x5002] = 0x029C;  // automatic exposure
  int value = 0;
  int flag = -1;
  ASSERT_EQ(ox::isp::GetProperty(transport, OX_ISP_EXPOSURE_TIME, value, flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(ox::isp::GetProperty(transport, OX_ISP_EXPOSURE_MAX_TIME, value, flag), 0);
  EXPECT_EQ(flag, 0);
  transport.values[0x5002] = 0x0290;  // manual
  ASSERT_EQ(ox::isp::GetProperty(transport, OX_ISP_GAIN, value, flag), 0);
  EXPECT_EQ(flag, 0);
  transport.values[0x5100] = 0x115F;
  ASSERT_EQ(ox::isp::GetProperty(transport, OX_ISP_WHITE_BALANCE_TEMPERATURE, value, flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST(PropertyRegisters, AP1302RefusalsNameTheISPsSettings) {
  RecordingTransport transport(ox::isp::AP1302Properties());
  LogCapture log;
  const OxCallSite site{"SetGain", 7};
  EXPECT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_GAIN, 0), -1);
  EXPECT_TRUE(log.Contains("[SetGain][7] Gain out of range: 0 (valid range: 1 ~ 255)"))
      << log.Text();
  EXPECT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_EXPOSURE_MIN_TIME, 1000001), -1);
  EXPECT_TRUE(log.Contains("Exposure Time out of range: 1000001")) << log.Text();
  EXPECT_EQ(ox::isp::SetProperty(transport, site, OX_ISP_TRIGGER_MODE, 1), -1);
  EXPECT_TRUE(transport.log.empty());
}

}  // namespace
