// controls, get, set: the standard UVC controls.
#include <cstdio>
#include <string>
#include <vector>

#include "Cli.h"
#include "Names.h"
#include "Output.h"

namespace oxcam {
namespace {

const UvcPropertyName& FindProperty(const std::string& name) {
  for (const auto& entry : kUvcProperties) {
    if (name == entry.name) return entry;
  }
  std::string known;
  for (const auto& entry : kUvcProperties)
    known += std::string(known.empty() ? "" : ", ") + entry.name;
  throw CommandError{kFailure, "unknown property '" + name + "' (one of: " + known + ")"};
}

struct ControlReading {
  const UvcPropertyName* property;
  long min = 0, max = 0, step = 0, def = 0;
  bool readable = false;
  long value = 0;
  int flag = 0;
};

// Every UVC control the camera has, with its range and current value.
std::vector<ControlReading> ReadControls(const OpenCamera& camera) {
  std::vector<ControlReading> readings;
  for (const auto& entry : kUvcProperties) {
    ControlReading r{&entry};
    if (OxGetUVCImageProcessingRange(camera.handle(), entry.property, r.min, r.max, r.step,
                                     r.def) != 0) {
      continue;  // the camera has no such control
    }
    r.readable = OxGetUVCImageProcessing(camera.handle(), entry.property, r.value, r.flag) == 0;
    readings.push_back(r);
  }
  return readings;
}

void PrintControlsJson(const std::string& path, const std::vector<ControlReading>& readings) {
  JsonDocument json;
  Field(*json, "path", path);
  json->Key("controls");
  json->StartArray();
  for (const ControlReading& r : readings) {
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
}

void PrintControlsText(const std::vector<ControlReading>& readings) {
  std::printf("%-24s %8s %8s %6s %8s %8s  %s\n", "PROPERTY", "MIN", "MAX", "STEP", "DEFAULT",
              "VALUE", "AUTO");
  for (const ControlReading& r : readings) {
    const std::string valueText = r.readable ? std::to_string(r.value) : "-";
    const char* autoText = !r.property->hasAutoMode ? ""
                           : !r.readable            ? "-"
                           : r.flag                 ? "on"
                                                    : "off";
    std::printf("%-24s %8ld %8ld %6ld %8ld %8s  %s\n", r.property->name, r.min, r.max, r.step,
                r.def, valueText.c_str(), autoText);
  }
}

void Controls(const std::string& selector) {
  const OpenCamera camera(selector);
  const std::vector<ControlReading> readings = ReadControls(camera);
  if (JsonOutput()) {
    PrintControlsJson(camera.path(), readings);
  } else {
    PrintControlsText(readings);
  }
  if (readings.empty()) throw CommandError{kNothingToDo, camera.path() + " has no UVC controls"};
}

void Get(const std::string& selector, const std::string& name) {
  const UvcPropertyName& property = FindProperty(name);
  OpenCamera camera(selector);
  long value = 0;
  int flag = 0;
  if (OxGetUVCImageProcessing(camera.handle(), property.property, value, flag) != 0) {
    throw CommandError{kFailure, "cannot read " + name + " of " + camera.path()};
  }
  if (property.hasAutoMode) {
    std::printf("%s = %ld (auto %s)\n", name.c_str(), value, flag ? "on" : "off");
  } else {
    std::printf("%s = %ld\n", name.c_str(), value);
  }
}

struct SetArguments {
  std::string camera;
  std::string property;
  long value = 0;
  bool automatic = false;
  CLI::Option* valueOption = nullptr;
};

void Set(const SetArguments& arguments) {
  const UvcPropertyName& property = FindProperty(arguments.property);
  if (arguments.automatic && !property.hasAutoMode) {
    throw CommandError{kFailure, arguments.property + " has no automatic mode"};
  }
  if (!arguments.automatic && arguments.valueOption->count() == 0) {
    throw CommandError{kFailure, "give a value for " + arguments.property +
                                     (property.hasAutoMode ? ", or --auto" : "")};
  }
  OpenCamera camera(arguments.camera);
  if (OxSetUVCImageProcessing(camera.handle(), property.property, arguments.value,
                              arguments.automatic ? 1 : 0) != 0) {
    throw CommandError{kFailure, "cannot set " + arguments.property + " of " + camera.path()};
  }
}

}  // namespace

void AddControlCommands(CLI::App& app) {
  auto* controls = app.add_subcommand("controls", "Show every UVC control of a camera");
  controls->callback([camera = AddCameraArgument(*controls)] { Controls(*camera); });

  auto* get = app.add_subcommand("get", "Read one UVC control");
  auto getCamera = AddCameraArgument(*get);
  auto getProperty = std::make_shared<std::string>();
  get->add_option("property", *getProperty, "Control name, as 'oxcam controls' shows it")
      ->required();
  get->callback([getCamera, getProperty] { Get(*getCamera, *getProperty); });

  auto* set = app.add_subcommand("set", "Set one UVC control");
  auto arguments = std::make_shared<SetArguments>();
  set->add_option("camera", arguments->camera, "List index (see 'oxcam list') or device path")
      ->required();
  set->add_option("property", arguments->property, "Control name, as 'oxcam controls' shows it")
      ->required();
  arguments->valueOption = set->add_option("value", arguments->value, "New value");
  set->add_flag("--auto", arguments->automatic,
                "Switch the automatic mode on (white-balance, exposure)");
  set->callback([arguments] { Set(*arguments); });
}

}  // namespace oxcam
