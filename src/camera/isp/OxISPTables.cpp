/*
 * Builds process-wide lookup tables. The first gives each ISP property its public range, step,
 * default, value kind and scale. The other two map 16-bit ids to strings. The range table is
 * filled once, during static initialisation, by inserting rows from a list. The other two tables
 * are literal. All three are const afterwards and are only read by key.
 */
#include "camera/isp/OxISPTables.h"

#include <initializer_list>
#include <utility>

namespace {

// Integer properties use scale 1, so their public integer is the value itself.
ISPPropertyRange Integer(int32_t min, int32_t max, int32_t step, int32_t def) {
  return {min, max, step, def, kISPIntegerProperty, 1};
}

// Real properties are passed as value x scale. With the default of 10, a brightness of -0.3 is
// passed as -3. The tone-mapping weight row passes 25 instead.
ISPPropertyRange Real(double min, double max, double step, double def, int32_t scale = 10) {
  return {min, max, step, def, kISPRealProperty, scale};
}

// Rows in the order the table is filled.
std::unordered_map<OX_ISP_IMAGE_PROPERTIES, ISPPropertyRange> BuildRanges() {
  // These ranges match the module controller's rows, for example exposure time 1..1000000 and
  // gamma 0.4..7.9. Each mode's maximum is its mode map's size minus one: exposure mode 0..2 for
  // three words and special effect 0..4 for five.
  const std::initializer_list<std::pair<OX_ISP_IMAGE_PROPERTIES, ISPPropertyRange>> rows = {
      {OX_ISP_EXPOSURE_MODE, Integer(0, 2, 1, 1)},
      {OX_ISP_EXPOSURE_TIME, Integer(1, 1000000, 1, 33333)},
      {OX_ISP_EXPOSURE_MIN_TIME, Integer(1, 1000000, 1, 16666)},
      {OX_ISP_EXPOSURE_MAX_TIME, Integer(1, 1000000, 1, 66666)},
      {OX_ISP_GAIN, Integer(1, 255, 1, 1)},
      {OX_ISP_WHITE_BALANCE_MODE, Integer(0, 1, 1, 1)},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, Integer(2300, 15000, 1, 5000)},
      {OX_ISP_BACKLIGHT_COMPENSATION, Real(-15.0, 15.0, 0.1, 1.0)},
      {OX_ISP_BRIGHTNESS, Real(-1.0, 1.0, 0.1, 0.0)},
      {OX_ISP_CONTRAST, Real(-5.0, 5.0, 0.1, 0.0)},
      {OX_ISP_SATURATION, Real(0.0, 5.0, 0.1, 1.0)},
      {OX_ISP_SHARPNESS, Real(-2.0, 2.0, 0.1, 0.0)},
      {OX_ISP_DENOISE, Real(-2.0, 2.0, 0.1, 0.0)},
      {OX_ISP_FLICK_MODE, Integer(0, 3, 1, 0)},
      {OX_ISP_JPEG_QUALITY, Integer(0, 255, 1, 233)},
      {OX_ISP_DIGITAL_ZOOM, Real(1.0, 8.0, 0.1, 1.0)},
      {OX_ISP_PAN, Real(0.0, 1.0, 0.1, 0.5)},
      {OX_ISP_TILT, Real(0.0, 1.0, 0.1, 0.5)},
      {OX_ISP_GAMMA, Real(0.4, 7.9, 0.1, 2.2)},
      {OX_ISP_SPECIAL_EFFECT, Integer(0, 4, 1, 0)},
      {OX_ISP_FLIP, Integer(0, 3, 1, 0)},
      {OX_ISP_TRIGGER_MODE, Integer(0, 3, 1, 0)},
      {OX_ISP_EHDR_MODE, Integer(0, 1, 1, 0)},
      {OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, Integer(1, 4, 1, 1)},
      {OX_ISP_EHDR_EXPOSURE_MAX_NUMBER, Integer(1, 4, 1, 4)},
      {OX_ISP_EHDR_RATIO_MIN, Integer(1, 128, 1, 12)},
      {OX_ISP_EHDR_RATIO_MAX, Integer(1, 128, 1, 24)},
      {OX_ISP_EHDR_ATM_WEIGHT, Real(0.0, 4.0, 0.01, 1.0, 25)},
      {OX_ISP_EHDR_ATM_MAX, Real(1.0, 8.0, 0.1, 5.0)},
  };
  std::unordered_map<OX_ISP_IMAGE_PROPERTIES, ISPPropertyRange> table;
  // Insert keeps the first row of a key, so a repeated property would keep its earlier range;
  // every key appears once here.
  for (const auto& row : rows) table.insert(row);
  return table;
}

}  // namespace

// This is built during static initialisation, so a static initialiser in another file that reads
// it may run before it is filled.
const std::unordered_map<OX_ISP_IMAGE_PROPERTIES, ISPPropertyRange> ISPRangesMap = BuildRanges();

// An id that isn't listed has no entry, so lookups must handle a miss.
const std::unordered_map<uint16_t, std::string> SensorProductMap = {
    {0x0356, "AR0144"}, {0x1750, "AR0145"}, {0x0A56, "AR0234"}, {0x1850, "AR0235"},
    {0x1F56, "AR0246"}, {0x0457, "AR0521"}, {0x1457, "AR0522"}, {0x0453, "AR0544"},
    {0x2557, "AR0821"}, {0x0F56, "AR0822"}, {0x0553, "AR0830"}, {0x0153, "AR1335"},
    {0x0653, "AR2020"},
};

// Several ids share a letter; only "C" and "M" occur.
const std::unordered_map<uint16_t, std::string> CustomerColorMap = {
    {0x0412, "C"}, {0x0432, "M"}, {0x0422, "C"}, {0x0423, "C"}, {0x0012, "M"}, {0x0013, "M"},
    {0x0092, "C"}, {0x0093, "C"}, {0x00A2, "M"}, {0x0091, "C"}, {0x00A1, "M"}, {0x0401, "C"},
    {0x0411, "M"}, {0x0492, "C"}, {0x04A2, "M"}, {0x1002, "C"}, {0x1012, "M"},
};
