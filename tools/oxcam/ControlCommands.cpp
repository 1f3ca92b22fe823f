// controls, get, set, defaults: the standard UVC controls of every USB
// camera and the ISP properties of the maker's cameras.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Cli.h"
#include "DriverControlList.h"
#include "IspProperties.h"
#include "Items.h"
#include "Names.h"
#include "Output.h"
#include "SetCommand.h"

namespace oxcam {
namespace {

// One UVC control as read from the camera: its range always, and its value and auto flag only when
// readable is true; otherwise value and flag stay 0 and the listing shows null or "-". property
// points at the kUvcProperties entry the reading came from.
struct UvcReading {
  const UvcPropertyName* property;
  long min = 0, max = 0, step = 0, def = 0;
  bool readable = false;
  long value = 0;
  int flag = 0;
};

// One ISP property in the SDK's integer units; every number is shown through IspJsonValue,
// IspValueText or FormatIspValue of its property, never printed raw. automatic holds the auto
// state the value read returned, and counts only when readable.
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
    // The range query decides whether the control exists at all; a control whose range reads but
    // whose value does not is still listed, with readable false.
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
  // A camera served as a generic one lists no ISP properties, so the listing then holds only UVC
  // and driver controls.
  if (!HasMakerFunctions(camera)) return readings;
  // Asked once for all properties; only a result of exactly 1 counts as support.
  const bool ehdr = OxIsEHDRSupported(camera.handle()) == 1;
  for (const auto& entry : kIspProperties) {
    // Every property whose enum value is at or above OX_ISP_EHDR_MODE is taken as an eHDR
    // property, so the eHDR entries must sit at the end of that enumeration.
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

// Writes one ISP number under key in the same JSON form as the property's value, so min, max, step
// and default share the value's units.
void IspNumber(JsonDocument::Writer& writer, const char* key, const IspPropertyName& property,
               int value) {
  writer.Key(key);
  WriteValue(writer, IspJsonValue(property, value));
}

// The driver's whole control list; none when the driver cannot be asked,
// which is said on standard error since the rest of the listing stands.
std::optional<std::vector<OxDriverControl>> ReadDriverControls(const OpenCamera& camera) {
  std::vector<OxDriverControl> controls;
  // A failed query gives nullopt rather than an empty list, so JSON can print null for "could not
  // ask" and [] for "asked, got none".
  if (OxGetDriverControls(camera.handle(), controls) != 0) {
    std::fprintf(stderr, "oxcam: warning: cannot list the driver's controls of %s\n",
                 camera.path().c_str());
    return std::nullopt;
  }
  return controls;
}

void PrintControlsJson(const std::string& path, const std::vector<UvcReading>& uvc,
                       const std::vector<IspReading>& isp,
                       const std::optional<std::vector<OxDriverControl>>& driver) {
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
    // An unreadable value is null rather than 0, so a reader can tell a failed read from a real
    // zero.
    r.readable ? json->Int64(r.value) : json->Null();
    json->Key("auto");
    // auto is a boolean only for a control with an auto mode whose value was read; otherwise null.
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
    // Unlike the UVC list, every readable ISP property gets a boolean auto, even one with no auto
    // mode.
    r.readable ? json->Bool(r.automatic != 0) : json->Null();
    json->Key("menu");
    json->StartArray();
    for (const IspMenuItem& item : IspMenu(*r.property)) {
      json->StartObject();
      Field(*json, "index", long{item.value});
      Field(*json, "name", std::string(item.name));
      json->EndObject();
    }
    json->EndArray();
    json->EndObject();
  }
  json->EndArray();
  // driver_controls is null only when the driver could not be asked; an empty list from the driver
  // is written as [].
  if (driver) {
    WriteDriverControls(*json, *driver);
  } else {
    json->Key("driver_controls");
    json->Null();
  }
}

void PrintControlsText(const std::vector<UvcReading>& uvc, const std::vector<IspReading>& isp,
                       const std::optional<std::vector<OxDriverControl>>& driver) {
  const char* row = "%-30s %9s %9s %6s %9s %9s  %s\n";
  Print(row, "PROPERTY", "MIN", "MAX", "STEP", "DEFAULT", "VALUE", "AUTO");
  for (const UvcReading& r : uvc) {
    const std::string value = r.readable ? std::to_string(r.value) : "-";
    // Blank for a control without auto mode, "-" when the value could not be read, otherwise on or
    // off.
    const char* autoText = !r.property->hasAutoMode ? ""
                           : !r.readable            ? "-"
                           : r.flag                 ? "on"
                                                    : "off";
    Print(row, r.property->name, std::to_string(r.min).c_str(), std::to_string(r.max).c_str(),
          std::to_string(r.step).c_str(), std::to_string(r.def).c_str(), value.c_str(), autoText);
  }
  for (const IspReading& r : isp) {
    const IspPropertyName& p = *r.property;
    const std::string value = r.readable ? IspValueText(p, r.value) : "-";
    std::string autoText = !r.readable ? "-" : r.automatic ? "on" : "off";
    // A mode property names its values after the AUTO column.
    std::string names;
    for (const IspMenuItem& item : IspMenu(p))
      names += (names.empty() ? "" : " ") + std::to_string(item.value) + "=" + item.name;
    // Pads the auto text to five characters so menu names start in one column: "off" gets 2 spaces
    // and "-" gets 4, giving "off  0=NAME 1=NAME"; autoText is at most 3 characters, so the count
    // never goes negative.
    if (!names.empty()) autoText += std::string(5 - autoText.size(), ' ') + names;
    Print(row, p.name, FormatIspValue(p, r.min).c_str(), FormatIspValue(p, r.max).c_str(),
          FormatIspValue(p, r.step).c_str(), FormatIspValue(p, r.def).c_str(), value.c_str(),
          autoText.c_str());
  }
  // The heading appears only when the driver returned controls; a failed query was already warned
  // about on standard error.
  if (driver && !driver->empty()) {
    Print("\nDriver controls:\n");
    PrintDriverControls(*driver);
  }
}

// All three sources are read before anything is printed, and the listing is printed even when
// empty; only afterwards does an empty result end the command with exit 2. A driver list that
// could not be read counts as empty.
void Controls(const std::string& selector) {
  const OpenCamera camera(selector);
  const std::vector<UvcReading> uvc = ReadUvcControls(camera);
  const std::vector<IspReading> isp = ReadIspProperties(camera);
  const std::optional<std::vector<OxDriverControl>> driver = ReadDriverControls(camera);
  if (JsonOutput()) {
    PrintControlsJson(camera.path(), uvc, isp, driver);
  } else {
    PrintControlsText(uvc, isp, driver);
  }
  if (uvc.empty() && isp.empty() && (!driver || driver->empty())) {
    throw CommandError{kNothingToDo, camera.path() + " has no controls"};
  }
}

void Get(const std::string& selector, const std::string& name) {
  // The name is looked up before the camera is opened. A UVC match wins over an ISP one; when uvc
  // is null the code dereferences isp, so FindProperty must then give a non-null isp.
  const auto [uvc, isp] = FindProperty(name);
  const OpenCamera camera(selector);
  if (uvc) {
    long value = 0;
    int flag = 0;
    if (OxGetUVCImageProcessing(camera.handle(), uvc->property, value, flag) != 0) {
      throw CommandError{kFailure, "cannot read " + name + " of " + camera.path()};
    }
    // In JSON, auto is null for a control with no auto mode and a boolean otherwise; the text
    // suffix follows the same split.
    const Value automatic = uvc->hasAutoMode ? Value(flag != 0) : Value(nullptr);
    PrintReading(camera.path(), name, value, std::to_string(value),
                 !uvc->hasAutoMode ? ""
                 : flag            ? " (auto on)"
                                   : " (auto off)",
                 automatic);
    return;
  }
  // ISP properties exist only on cameras with the maker's functions; otherwise the command ends
  // here with the reason.
  RequireMakerFunctions(camera);
  int value = 0, automatic = 0;
  if (OxGetISPImageProcessing(camera.handle(), isp->property, value, automatic) != 0) {
    throw CommandError{kFailure, "cannot read " + name + " of " + camera.path()};
  }
  // The text suffix appears only when auto is on, while JSON always gets a boolean.
  PrintReading(camera.path(), name, IspJsonValue(*isp, value), IspValueText(*isp, value),
               automatic ? " (auto)" : "", automatic != 0);
}

void Defaults(const std::string& selector) {
  const OpenCamera camera(selector);
  // A generic camera is "nothing to do" (exit 2), not a failure; the restore itself is one SDK
  // call covering every ISP property.
  if (!HasMakerFunctions(camera)) {
    throw CommandError{kNothingToDo, camera.path() + " has no ISP properties"};
  }
  if (OxSetISPImageProcessingDefault(camera.handle()) != 0) {
    throw CommandError{kFailure, "cannot restore the ISP defaults of " + camera.path()};
  }
}

}  // namespace

void AddControlCommands(CLI::App& app) {
  auto* controls = app.add_subcommand(
      "controls", "Show every control of a camera: UVC, ISP and the driver's own");
  // Each callback captures the shared strings CLI11 fills while parsing; the shared pointers keep
  // them alive after this function returns, since the options are bound to them by reference.
  controls->callback([camera = AddCameraArgument(*controls)] { Controls(*camera); });

  auto* get = app.add_subcommand("get", "Read one UVC control or ISP property");
  auto getCamera = AddCameraArgument(*get);
  auto getProperty = std::make_shared<std::string>();
  get->add_option("property", *getProperty, "Property name, as 'oxcam controls' shows it")
      ->required();
  get->callback([getCamera, getProperty] { Get(*getCamera, *getProperty); });

  AddSetCommand(app);

  auto* defaults = app.add_subcommand("defaults", "Restore the ISP properties' defaults");
  defaults->callback([camera = AddCameraArgument(*defaults)] { Defaults(*camera); });
}

}  // namespace oxcam
