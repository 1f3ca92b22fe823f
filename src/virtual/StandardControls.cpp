/*
 * Builds, once, the table of controls that board files can name by key. Each entry holds its V4L2
 * definition, whether a camera that lists no controls gets it, the full set of menu names, and the
 * key of the automatic control that governs it. Integer, Boolean and Menu fill a
 * ControlDefinition. MakeTable links each governed control to its master's id after the whole
 * table exists. StandardControls hands out the one static copy, which FindStandardControl searches
 * by key.
 */
#include "virtual/StandardControls.h"

namespace ox::virt {
namespace {

// Range, step and default are stored as given; isSigned decides whether UvcControls::Adjust clamps
// the value as a signed or an unsigned 32-bit number.
ControlDefinition Integer(uint32_t id, const char* name, bool isSigned, int32_t minimum,
                          int32_t maximum, int32_t step, int32_t defaultValue) {
  ControlDefinition definition;
  definition.id = id;
  definition.name = name;
  definition.type = V4L2_CTRL_TYPE_INTEGER;
  definition.isSigned = isSigned;
  definition.minimum = minimum;
  definition.maximum = maximum;
  definition.step = step;
  definition.defaultValue = defaultValue;
  return definition;
}

// A boolean is an unsigned 0..1 integer with step 1 whose type is then switched, so only the
// default varies between booleans.
ControlDefinition Boolean(uint32_t id, const char* name, int32_t defaultValue) {
  ControlDefinition definition = Integer(id, name, false, 0, 1, 1, defaultValue);
  definition.type = V4L2_CTRL_TYPE_BOOLEAN;
  return definition;
}

// The range is 0..maximum, but only indexes in offered are accepted by UvcControls::Adjust or
// listed by QueryMenu, so a gap in offered is an entry the camera refuses.
ControlDefinition Menu(uint32_t id, const char* name, int32_t maximum, int32_t defaultValue,
                       std::map<int32_t, std::string> offered) {
  ControlDefinition definition = Integer(id, name, false, 0, maximum, 1, defaultValue);
  definition.type = V4L2_CTRL_TYPE_MENU;
  definition.menu = std::move(offered);
  return definition;
}

// Every exposure mode by name, kept as the control's menuNames while its definition may offer
// fewer.
const std::map<int32_t, std::string> kExposureModes = {
    {V4L2_EXPOSURE_AUTO, "Auto Mode"},
    {V4L2_EXPOSURE_MANUAL, "Manual Mode"},
    {V4L2_EXPOSURE_SHUTTER_PRIORITY, "Shutter Priority Mode"},
    {V4L2_EXPOSURE_APERTURE_PRIORITY, "Aperture Priority Mode"},
};
const std::map<int32_t, std::string> kPowerLineModes = {
    {0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}, {3, "Auto"}};

std::vector<StandardControl> MakeTable() {
  std::vector<StandardControl> table = {
      {"brightness", true, Integer(V4L2_CID_BRIGHTNESS, "Brightness", true, -64, 64, 1, 0), {}, ""},
      {"contrast", true, Integer(V4L2_CID_CONTRAST, "Contrast", false, 0, 64, 1, 32), {}, ""},
      {"saturation",
       true,
       Integer(V4L2_CID_SATURATION, "Saturation", false, 0, 128, 1, 64),
       {},
       ""},
      {"hue", true, Integer(V4L2_CID_HUE, "Hue", true, -40, 40, 1, 0), {}, ""},
      {"white-balance-automatic",
       true,
       Boolean(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", 1),
       {},
       ""},
      {"gamma", true, Integer(V4L2_CID_GAMMA, "Gamma", false, 72, 500, 1, 100), {}, ""},
      {"gain", true, Integer(V4L2_CID_GAIN, "Gain", false, 0, 100, 1, 0), {}, ""},
      {"power-line-frequency", false,
       Menu(V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", 2, 1,
            {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}),
       kPowerLineModes, ""},
      {"white-balance-temperature",
       true,
       Integer(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", false, 2800, 6500,
               1, 4600),
       {},
       "white-balance-automatic"},
      {"sharpness", true, Integer(V4L2_CID_SHARPNESS, "Sharpness", false, 0, 6, 1, 3), {}, ""},
      {"backlight-compensation",
       true,
       Integer(V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", false, 0, 2, 1, 1),
       {},
       ""},
      {"exposure-auto", true,
       Menu(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", 3, V4L2_EXPOSURE_APERTURE_PRIORITY,
            {{V4L2_EXPOSURE_MANUAL, "Manual Mode"},
             {V4L2_EXPOSURE_APERTURE_PRIORITY, "Aperture Priority Mode"}}),
       kExposureModes, ""},
      {"exposure-absolute",
       true,
       Integer(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", false, 1, 5000, 1, 157),
       {},
       "exposure-auto"},
      {"pan-absolute",
       false,
       Integer(V4L2_CID_PAN_ABSOLUTE, "Pan, Absolute", true, -36000, 36000, 3600, 0),
       {},
       ""},
      {"tilt-absolute",
       false,
       Integer(V4L2_CID_TILT_ABSOLUTE, "Tilt, Absolute", true, -36000, 36000, 3600, 0),
       {},
       ""},
      {"focus-absolute",
       false,
       Integer(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", false, 0, 250, 5, 0),
       {},
       "focus-automatic-continuous"},
      {"focus-automatic-continuous",
       false,
       Boolean(V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", 1),
       {},
       ""},
      {"zoom-absolute",
       false,
       Integer(V4L2_CID_ZOOM_ABSOLUTE, "Zoom, Absolute", false, 100, 500, 1, 100),
       {},
       ""},
      {"iris-absolute",
       false,
       Integer(V4L2_CID_IRIS_ABSOLUTE, "Iris, Absolute", false, 0, 100, 1, 50),
       {},
       ""},
  };
  // The master's value in which a governed control may be set: manual
  // exposure, automatic white balance and autofocus off.
  for (StandardControl& control : table) {
    // Controls without a masterKey keep masterId 0, which UvcControls::Locked reads as never
    // locked.
    if (control.masterKey.empty()) continue;
    // Matches by key across the whole table, so a master may come after the control it governs, as
    // focus-automatic-continuous does after focus-absolute; a key that matches nothing leaves
    // masterId 0.
    for (const StandardControl& master : table) {
      if (master.key != control.masterKey) continue;
      control.definition.masterId = master.definition.id;
      // A menu master such as exposure-auto unlocks its control at V4L2_EXPOSURE_MANUAL; a boolean
      // master unlocks it at 0, its automatic mode off.
      control.definition.masterManual =
          master.definition.type == V4L2_CTRL_TYPE_MENU ? V4L2_EXPOSURE_MANUAL : 0;
    }
  }
  return table;
}

}  // namespace

const std::vector<StandardControl>& StandardControls() {
  // Initialized once on first call, as C++ does for function-local statics, and kept for the
  // program's life, so pointers from FindStandardControl stay valid.
  static const std::vector<StandardControl> table = MakeTable();
  return table;
}

// Linear search by exact key; an unknown key gives nullptr.
const StandardControl* FindStandardControl(const std::string& key) {
  for (const StandardControl& control : StandardControls()) {
    if (control.key == key) return &control;
  }
  return nullptr;
}

}  // namespace ox::virt
