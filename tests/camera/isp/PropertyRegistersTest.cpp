// The table of the ISP properties the module controller keeps, checked
// against the public property model, and its Get/Set pair over a transport
// made for the test: what one value looks like where it is kept, which is
// what the USB bridge and the sensor driver's V4L2 controls both carry.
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

// Every property up to the trigger mode lives in the controller; the eHDR
// settings do not. Each row is of the property's kind, and its setter
// accepts exactly the public range, so every public default can be written.
TEST(PropertyRegisters, EveryControllerPropertyHasARowOfItsKindAndRange) {
  for (int value = -1; value <= OX_ISP_EHDR_ATM_MAX + 1; ++value) {
    const auto property = static_cast<OX_ISP_IMAGE_PROPERTIES>(value);
    const auto* row = ox::isp::FindPropertyRegister(property);
    if (value < 0 || value > OX_ISP_TRIGGER_MODE) {
      EXPECT_EQ(row, nullptr) << value;
      continue;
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
}

// Values kept by key, each access recorded; reads of `failing` fail.
class RecordingTransport : public ox::isp::ValueTransport {
 public:
  using Access = std::tuple<char, uint32_t, ValueWidth, uint32_t>;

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

}  // namespace
