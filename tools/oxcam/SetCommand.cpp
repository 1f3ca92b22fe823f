// set: one property and its value, or several property=value pairs applied
// in order.
#include "SetCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Cli.h"

namespace oxcam {
namespace {

struct SetArguments {
  std::string camera;
  std::vector<std::string> settings;  // "property [value]", or property=value pairs
  bool automatic = false;
};

// One property to set, checked before the camera is touched.
struct Setting {
  std::string given;  // as the command line has it, for messages
  std::string name;
  PropertyRef property;
  bool automatic = false;
  long uvcValue = 0;
  int ispValue = 0;
};

long ParseUvcValue(const std::string& name, const std::string& text) {
  long value = 0;
  try {
    size_t used = 0;
    value = std::stol(text, &used, 0);
    if (used != text.size()) throw std::invalid_argument("trailing text");
  } catch (const std::out_of_range&) {
    value = std::numeric_limits<long>::max();  // refused below
  } catch (const std::exception&) {
    throw CommandError{kFailure, "not a whole number: " + text};
  }
  // A V4L2 control holds 32 bits; a wider value would reach the camera cut.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw CommandError{kFailure, text + " is outside what " + name +
                                     " can hold (a 32-bit control: " +
                                     std::to_string(std::numeric_limits<int32_t>::min()) + " to " +
                                     std::to_string(std::numeric_limits<int32_t>::max()) + ")"};
  }
  return value;
}

std::string MenuNames(const IspPropertyName& property) {
  std::string names;
  for (const IspMenuItem& item : IspMenu(property))
    names += std::string(names.empty() ? "" : ", ") + item.name;
  return names;
}

// `value` empty: none given (the automatic mode must then be asked for).
Setting ParseSetting(const std::string& given, const std::string& name, const std::string& value,
                     bool automatic) {
  Setting setting{given, name, FindProperty(name)};
  const UvcPropertyName* uvc = setting.property.uvc;
  // "auto" is the automatic mode of a UVC control that has one; ISP modes
  // are properties of their own, where "auto" is a value's name.
  setting.automatic = automatic || (uvc && uvc->hasAutoMode && value == "auto");
  if (setting.automatic) {
    if (!uvc) {
      throw CommandError{kFailure,
                         "ISP properties have no --auto; set isp-exposure-mode or "
                         "isp-white-balance-mode instead"};
    }
    if (!uvc->hasAutoMode) throw CommandError{kFailure, name + " has no automatic mode"};
    return setting;
  }
  if (value.empty()) {
    throw CommandError{kFailure,
                       "give a value for " + name + (uvc && uvc->hasAutoMode ? ", or --auto" : "")};
  }
  if (uvc) {
    setting.uvcValue = ParseUvcValue(name, value);
  } else if (!ParseIspValue(*setting.property.isp, value, setting.ispValue)) {
    const std::string names = MenuNames(*setting.property.isp);
    throw CommandError{kFailure, names.empty() ? "not a number: " + value
                                               : "not a number or one of " + names + ": " + value};
  }
  return setting;
}

// Every setting of the command line, each checked; a mistake in any of
// them stops the command before the camera is touched.
std::vector<Setting> ParseSettings(const SetArguments& arguments) {
  const std::vector<std::string>& words = arguments.settings;
  const bool pairs = words[0].find('=') != std::string::npos;
  if (!pairs) {
    if (words.size() > 2 || (words.size() == 2 && words[1].find('=') != std::string::npos)) {
      throw CommandError{kUsage, "give one property and its value, or property=value pairs only"};
    }
    const std::string value = words.size() == 2 ? words[1] : "";
    return {ParseSetting(words[0], words[0], value, arguments.automatic)};
  }
  if (arguments.automatic) {
    throw CommandError{kUsage, "--auto goes with one property; in pairs write exposure=auto"};
  }
  std::vector<Setting> settings;
  for (const std::string& word : words) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
      throw CommandError{kUsage, "'" + word + "' is not a property=value pair"};
    }
    try {
      settings.push_back(
          ParseSetting(word, word.substr(0, equals), word.substr(equals + 1), false));
    } catch (const CommandError& error) {
      throw CommandError{error.code, word + ": " + error.message + " (nothing was set)"};
    }
  }
  return settings;
}

// A driver takes any value and stores the nearest one it can (clamped to
// the control's range, rounded to its step): the value is read back and a
// difference is pointed out, since the set itself succeeded.
void WarnIfAdjusted(const OpenCamera& camera, const Setting& setting) {
  const UvcPropertyName& property = *setting.property.uvc;
  long stored = 0;
  int flag = 0;
  if (OxGetUVCImageProcessing(camera.handle(), property.property, stored, flag) != 0 ||
      stored == setting.uvcValue) {
    return;
  }
  std::string range;
  long min = 0, max = 0, step = 0, def = 0;
  if (OxGetUVCImageProcessingRange(camera.handle(), property.property, min, max, step, def) == 0) {
    range = " (range " + std::to_string(min) + " to " + std::to_string(max) + ", step " +
            std::to_string(step) + ")";
  }
  std::fprintf(stderr, "oxcam: warning: %s of %s is %ld, not %ld: the camera adjusted it%s\n",
               property.name, camera.path().c_str(), stored, setting.uvcValue, range.c_str());
}

void Apply(const OpenCamera& camera, const Setting& setting) {
  if (setting.property.uvc) {
    errno = 0;
    if (OxSetUVCImageProcessing(camera.handle(), setting.property.uvc->property, setting.uvcValue,
                                setting.automatic ? 1 : 0) != 0) {
      // The driver's own reason, which the library logs only at debug level.
      const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
      throw CommandError{kFailure, "cannot set " + setting.name + " of " + camera.path() + reason};
    }
    if (!setting.automatic) WarnIfAdjusted(camera, setting);
    return;
  }
  if (OxSetISPImageProcessing(camera.handle(), setting.property.isp->property, setting.ispValue) !=
      0) {
    throw CommandError{kFailure, "cannot set " + setting.name + " of " + camera.path() +
                                     " (see 'oxcam controls' for its range)"};
  }
}

void Set(const SetArguments& arguments) {
  const std::vector<Setting> settings = ParseSettings(arguments);
  const OpenCamera camera(arguments.camera);
  for (const Setting& setting : settings) {
    if (setting.property.isp) {
      RequireMakerFunctions(camera);
      break;
    }
  }
  if (settings.size() == 1) {
    Apply(camera, settings[0]);
    return;
  }
  std::string applied;
  for (const Setting& setting : settings) {
    try {
      Apply(camera, setting);
    } catch (const CommandError& error) {
      throw CommandError{error.code,
                         setting.given + ": " + error.message + "; " +
                             (applied.empty() ? "nothing was set" : "set before it: " + applied) +
                             ", nothing after it"};
    }
    applied += (applied.empty() ? "" : " ") + setting.given;
  }
}

}  // namespace

PropertyRef FindProperty(const std::string& name) {
  PropertyRef property;
  for (const auto& entry : kUvcProperties) {
    if (name == entry.name) property.uvc = &entry;
  }
  property.isp = FindIspProperty(name);
  if (property.uvc || property.isp) return property;
  std::string known;
  for (const auto& entry : kUvcProperties)
    known += std::string(known.empty() ? "" : ", ") + entry.name;
  throw CommandError{kFailure, "unknown property '" + name + "' (one of: " + known +
                                   "; on the maker's cameras also isp-brightness, isp-gamma ... "
                                   "as 'oxcam controls' lists them)"};
}

void AddSetCommand(CLI::App& app) {
  auto* set = app.add_subcommand(
      "set", "Set a UVC control or ISP property, or several as prop=value pairs");
  auto arguments = std::make_shared<SetArguments>();
  set->add_option("camera", arguments->camera, "List index (see 'oxcam list') or device path")
      ->required();
  set->add_option("settings", arguments->settings,
                  "PROPERTY [VALUE], or PROPERTY=VALUE pairs applied in order (names as "
                  "'oxcam controls' shows them; ISP properties take their real value, such as "
                  "2.2 for isp-gamma, and mode properties the name of a mode, such as "
                  "isp-exposure-mode=auto; exposure=auto and white-balance=auto switch the "
                  "automatic mode on)")
      ->required()
      ->type_name("SETTING");
  set->add_flag("--auto", arguments->automatic,
                "Switch the automatic mode of one property on (white-balance, exposure)");
  set->callback([arguments] { Set(*arguments); });
}

}  // namespace oxcam
