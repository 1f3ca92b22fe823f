// controls, get, set: the standard UVC controls.
#include <cstdio>
#include <string>

#include "Cli.h"
#include "Names.h"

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

void Controls(const std::string& selector) {
  OpenCamera camera(selector);
  std::printf("%-24s %8s %8s %6s %8s %8s  %s\n", "PROPERTY", "MIN", "MAX", "STEP", "DEFAULT",
              "VALUE", "AUTO");
  int shown = 0;
  for (const auto& entry : kUvcProperties) {
    long min = 0, max = 0, step = 0, def = 0;
    if (OxGetUVCImageProcessingRange(camera.handle(), entry.property, min, max, step, def) != 0) {
      continue;  // the camera has no such control
    }
    long value = 0;
    int flag = 0;
    const bool readable =
        OxGetUVCImageProcessing(camera.handle(), entry.property, value, flag) == 0;
    const std::string valueText = readable ? std::to_string(value) : "-";
    const char* autoText = !entry.hasAutoMode ? "" : !readable ? "-" : flag ? "on" : "off";
    std::printf("%-24s %8ld %8ld %6ld %8ld %8s  %s\n", entry.name, min, max, step, def,
                valueText.c_str(), autoText);
    ++shown;
  }
  if (shown == 0) throw CommandError{kNothingToDo, camera.path() + " has no UVC controls"};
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
