// controls, get, set, defaults: the standard UVC controls of every USB
// camera and the ISP properties of the maker's cameras.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Cli.h"
#include "IspProperties.h"
#include "Items.h"
#include "Names.h"
#include "Output.h"

namespace oxcam {
namespace {

[[noreturn]] void UnknownProperty(const std::string& name) {
  std::string known;
  for (const auto& entry : kUvcProperties)
    known += std::string(known.empty() ? "" : ", ") + entry.name;
  throw CommandError{kFailure, "unknown property '" + name + "' (one of: " + known +
                                   "; on the maker's cameras also isp-brightness, isp-gamma ... "
                                   "as 'oxcam controls' lists them)"};
}

const UvcPropertyName* FindUvcProperty(const std::string& name) {
  for (const auto& entry : kUvcProperties) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

struct UvcReading {
  const UvcPropertyName* property;
  long min = 0, max = 0, step = 0, def = 0;
  bool readable = false;
  long value = 0;
  int flag = 0;
};

struct IspReading {
  const IspPropertyName* property;
  int min = 0, max = 0, step = 0, def = 0;
  bool readable = false;
  int value = 0;
  int automatic = 0;
};

// Every UVC control the camera has, with its range and current value.
std::vector<UvcReading> ReadUvcControls(const OpenCamera& camera) {
  std::vector<UvcReading> readings;
  for (const auto& entry : kUvcProperties) {
    UvcReading r{&entry};
    if (OxGetUVCImageProcessingRange(camera.handle(), entry.property, r.min, r.max, r.step,
                                     r.def) != 0) {
      continue;  // the camera has no such control
    }
    r.readable = OxGetUVCImageProcessing(camera.handle(), entry.property, r.value, r.flag) == 0;
    readings.push_back(r);
  }
  return readings;
}

std::vector<IspReading> ReadIspProperties(const OpenCamera& camera) {
  std::vector<IspReading> readings;
  if (!HasMakerFunctions(camera)) return readings;
  const bool ehdr = OxIsEHDRSupported(camera.handle()) == 1;
  for (const auto& entry : kIspProperties) {
    if (entry.property >= OX_ISP_EHDR_MODE && !ehdr) continue;  // the sensor has no eHDR
    IspReading r{&entry};
    if (OxGetISPImageProcessingRange(camera.handle(), entry.property, r.min, r.max, r.step,
                                     r.def) != 0) {
      continue;  // not a property of this camera family or sensor
    }
    // A step finer than one public unit arrives truncated to 0 (the eHDR ATM
    // weight: 0.01 scaled by 25); the values that can be set are one unit apart.
    r.step = std::max(r.step, 1);
    r.readable =
        OxGetISPImageProcessing(camera.handle(), entry.property, r.value, r.automatic) == 0;
    readings.push_back(r);
  }
  return readings;
}

void IspNumber(JsonDocument::Writer& writer, const char* key, const IspPropertyName& property,
               int value) {
  writer.Key(key);
  WriteValue(writer, IspJsonValue(property, value));
}

void PrintControlsJson(const std::string& path, const std::vector<UvcReading>& uvc,
                       const std::vector<IspReading>& isp) {
  JsonDocument json;
  Field(*json, "path", path);
  json->Key("controls");
  json->StartArray();
  for (const UvcReading& r : uvc) {
    json->StartObject();
    Field(*json, "name", r.property->name);
    Field(*json, "min", r.min);
    Field(*json, "max", r.max);
    Field(*json, "step", r.step);
    Field(*json, "default", r.def);
    json->Key("value");
    r.readable ? json->Int64(r.value) : json->Null();
    json->Key("auto");
    r.property->hasAutoMode&& r.readable ? json->Bool(r.flag != 0) : json->Null();
    json->EndObject();
  }
  json->EndArray();
  json->Key("isp");
  json->StartArray();
  for (const IspReading& r : isp) {
    json->StartObject();
    Field(*json, "name", r.property->name);
    IspNumber(*json, "min", *r.property, r.min);
    IspNumber(*json, "max", *r.property, r.max);
    IspNumber(*json, "step", *r.property, r.step);
    IspNumber(*json, "default", *r.property, r.def);
    if (r.readable) {
      IspNumber(*json, "value", *r.property, r.value);
    } else {
      json->Key("value");
      json->Null();
    }
    json->Key("auto");
    r.readable ? json->Bool(r.automatic != 0) : json->Null();
    json->EndObject();
  }
  json->EndArray();
}

void PrintControlsText(const std::vector<UvcReading>& uvc, const std::vector<IspReading>& isp) {
  const char* row = "%-30s %9s %9s %6s %9s %9s  %s\n";
  Print(row, "PROPERTY", "MIN", "MAX", "STEP", "DEFAULT", "VALUE", "AUTO");
  for (const UvcReading& r : uvc) {
    const std::string value = r.readable ? std::to_string(r.value) : "-";
    const char* autoText = !r.property->hasAutoMode ? ""
                           : !r.readable            ? "-"
                           : r.flag                 ? "on"
                                                    : "off";
    Print(row, r.property->name, std::to_string(r.min).c_str(), std::to_string(r.max).c_str(),
          std::to_string(r.step).c_str(), std::to_string(r.def).c_str(), value.c_str(), autoText);
  }
  for (const IspReading& r : isp) {
    const IspPropertyName& p = *r.property;
    const std::string value = r.readable ? FormatIspValue(p, r.value) : "-";
    const char* autoText = !r.readable ? "-" : r.automatic ? "on" : "off";
    Print(row, p.name, FormatIspValue(p, r.min).c_str(), FormatIspValue(p, r.max).c_str(),
          FormatIspValue(p, r.step).c_str(), FormatIspValue(p, r.def).c_str(), value.c_str(),
          autoText);
  }
}

void Controls(const std::string& selector) {
  const OpenCamera camera(selector);
  const std::vector<UvcReading> uvc = ReadUvcControls(camera);
  const std::vector<IspReading> isp = ReadIspProperties(camera);
  if (JsonOutput()) {
    PrintControlsJson(camera.path(), uvc, isp);
  } else {
    PrintControlsText(uvc, isp);
  }
  if (uvc.empty() && isp.empty()) {
    throw CommandError{kNothingToDo, camera.path() + " has no controls"};
  }
}

void Get(const std::string& selector, const std::string& name) {
  const UvcPropertyName* uvc = FindUvcProperty(name);
  const IspPropertyName* isp = FindIspProperty(name);
  if (!uvc && !isp) UnknownProperty(name);
  const OpenCamera camera(selector);
  if (uvc) {
    long value = 0;
    int flag = 0;
    if (OxGetUVCImageProcessing(camera.handle(), uvc->property, value, flag) != 0) {
      throw CommandError{kFailure, "cannot read " + name + " of " + camera.path()};
    }
    const Value automatic = uvc->hasAutoMode ? Value(flag != 0) : Value(nullptr);
    PrintReading(camera.path(), name, value, std::to_string(value),
                 !uvc->hasAutoMode ? ""
                 : flag            ? " (auto on)"
                                   : " (auto off)",
                 automatic);
    return;
  }
  RequireMakerFunctions(camera);
  int value = 0, automatic = 0;
  if (OxGetISPImageProcessing(camera.handle(), isp->property, value, automatic) != 0) {
    throw CommandError{kFailure, "cannot read " + name + " of " + camera.path()};
  }
  PrintReading(camera.path(), name, IspJsonValue(*isp, value), FormatIspValue(*isp, value),
               automatic ? " (auto)" : "", automatic != 0);
}

struct SetArguments {
  std::string camera;
  std::string property;
  std::string value;
  bool automatic = false;
};

// A driver takes any value and stores the nearest one it can (clamped to
// the control's range, rounded to its step): the value is read back and a
// difference is pointed out, since the set itself succeeded.
void WarnIfAdjusted(const OpenCamera& camera, const UvcPropertyName& property, long requested) {
  long stored = 0;
  int flag = 0;
  if (OxGetUVCImageProcessing(camera.handle(), property.property, stored, flag) != 0 ||
      stored == requested) {
    return;
  }
  std::string range;
  long min = 0, max = 0, step = 0, def = 0;
  if (OxGetUVCImageProcessingRange(camera.handle(), property.property, min, max, step, def) == 0) {
    range = " (range " + std::to_string(min) + " to " + std::to_string(max) + ", step " +
            std::to_string(step) + ")";
  }
  std::fprintf(stderr, "oxcam: warning: %s of %s is %ld, not %ld: the camera adjusted it%s\n",
               property.name, camera.path().c_str(), stored, requested, range.c_str());
}

void SetUvc(const OpenCamera& camera, const UvcPropertyName& property,
            const SetArguments& arguments) {
  if (arguments.automatic && !property.hasAutoMode) {
    throw CommandError{kFailure, arguments.property + " has no automatic mode"};
  }
  long value = 0;
  if (!arguments.value.empty()) {
    try {
      size_t used = 0;
      value = std::stol(arguments.value, &used, 0);
      if (used != arguments.value.size()) throw std::invalid_argument("trailing text");
    } catch (const std::out_of_range&) {
      value = std::numeric_limits<long>::max();  // refused below
    } catch (const std::exception&) {
      throw CommandError{kFailure, "not a whole number: " + arguments.value};
    }
    // A V4L2 control holds 32 bits; a wider value would reach the camera cut.
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
      throw CommandError{kFailure, arguments.value + " is outside what " + arguments.property +
                                       " can hold (a 32-bit control: " +
                                       std::to_string(std::numeric_limits<int32_t>::min()) +
                                       " to " +
                                       std::to_string(std::numeric_limits<int32_t>::max()) + ")"};
    }
  }
  errno = 0;
  if (OxSetUVCImageProcessing(camera.handle(), property.property, value,
                              arguments.automatic ? 1 : 0) != 0) {
    // The driver's own reason, which the library logs only at debug level.
    const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    throw CommandError{kFailure,
                       "cannot set " + arguments.property + " of " + camera.path() + reason};
  }
  if (!arguments.automatic) WarnIfAdjusted(camera, property, value);
}

void SetIsp(const OpenCamera& camera, const IspPropertyName& property,
            const SetArguments& arguments) {
  if (arguments.automatic) {
    throw CommandError{kFailure,
                       "ISP properties have no --auto; set isp-exposure-mode or "
                       "isp-white-balance-mode instead"};
  }
  int value = 0;
  if (!ParseIspValue(property, arguments.value, value)) {
    throw CommandError{kFailure, "not a number: " + arguments.value};
  }
  RequireMakerFunctions(camera);
  if (OxSetISPImageProcessing(camera.handle(), property.property, value) != 0) {
    throw CommandError{kFailure, "cannot set " + arguments.property + " of " + camera.path() +
                                     " (see 'oxcam controls' for its range)"};
  }
}

void Set(const SetArguments& arguments) {
  const UvcPropertyName* uvc = FindUvcProperty(arguments.property);
  const IspPropertyName* isp = FindIspProperty(arguments.property);
  if (!uvc && !isp) UnknownProperty(arguments.property);
  if (!arguments.automatic && arguments.value.empty()) {
    throw CommandError{kFailure, "give a value for " + arguments.property +
                                     (uvc && uvc->hasAutoMode ? ", or --auto" : "")};
  }
  const OpenCamera camera(arguments.camera);
  uvc ? SetUvc(camera, *uvc, arguments) : SetIsp(camera, *isp, arguments);
}

void Defaults(const std::string& selector) {
  const OpenCamera camera(selector);
  if (!HasMakerFunctions(camera)) {
    throw CommandError{kNothingToDo, camera.path() + " has no ISP properties"};
  }
  if (OxSetISPImageProcessingDefault(camera.handle()) != 0) {
    throw CommandError{kFailure, "cannot restore the ISP defaults of " + camera.path()};
  }
}

}  // namespace

void AddControlCommands(CLI::App& app) {
  auto* controls =
      app.add_subcommand("controls", "Show every UVC control and ISP property of a camera");
  controls->callback([camera = AddCameraArgument(*controls)] { Controls(*camera); });

  auto* get = app.add_subcommand("get", "Read one UVC control or ISP property");
  auto getCamera = AddCameraArgument(*get);
  auto getProperty = std::make_shared<std::string>();
  get->add_option("property", *getProperty, "Property name, as 'oxcam controls' shows it")
      ->required();
  get->callback([getCamera, getProperty] { Get(*getCamera, *getProperty); });

  auto* set = app.add_subcommand("set", "Set one UVC control or ISP property");
  auto arguments = std::make_shared<SetArguments>();
  set->add_option("camera", arguments->camera, "List index (see 'oxcam list') or device path")
      ->required();
  set->add_option("property", arguments->property, "Property name, as 'oxcam controls' shows it")
      ->required();
  set->add_option("value", arguments->value,
                  "New value; ISP properties take their real value, such as 2.2 for isp-gamma");
  set->add_flag("--auto", arguments->automatic,
                "Switch the automatic mode on (white-balance, exposure)");
  set->callback([arguments] { Set(*arguments); });

  auto* defaults = app.add_subcommand("defaults", "Restore the ISP properties' defaults");
  defaults->callback([camera = AddCameraArgument(*defaults)] { Defaults(*camera); });
}

}  // namespace oxcam
