// Camera profiles: load (check a profile and show what it would change),
// apply, the module's stored profile (show, flag, reset), and decode-config.
#include <orvanesdk/OrvaneSDK.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "IspProperties.h"
#include "Items.h"
#include "Names.h"
#include "Output.h"

namespace oxcam {
namespace {

// A profile is a few kilobytes; anything far larger is not one.
constexpr std::streamsize kMaxProfileBytes = 1 << 20;

// Reads one byte beyond the limit, so a file of exactly 1 MiB passes and any larger one is caught.
// The buffer is then cut to what gcount reports was read: a 500-byte file leaves 500 bytes.
std::string ReadProfileFile(const std::string& path) {
  RequireReadableFile(path);
  std::ifstream file(path, std::ios::binary);
  std::string text(kMaxProfileBytes + 1, '\0');
  file.read(text.data(), kMaxProfileBytes + 1);
  text.resize(static_cast<size_t>(file.gcount()));
  if (static_cast<std::streamsize>(text.size()) > kMaxProfileBytes) {
    throw CommandError{kFailure, path + " is larger than 1 MiB: not a profile"};
  }
  return text;
}

// Loads the profile into the camera's profile slot; the library has said
// why when it refuses.
void Load(const OpenCamera& camera, const std::string& path, const std::string& text) {
  if (OxLoadProfileConfig(camera.handle(), text) != 0) {
    throw CommandError{kFailure, path + " is not a valid profile (the messages above say why)"};
  }
}

// Serialises a parsed document again with PrettyWriter's indentation.
std::string Pretty(const rapidjson::Value& document) {
  rapidjson::StringBuffer text;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
  document.Accept(writer);
  return text.GetString();
}

// One value the profile would change: its oxcam name and both values as
// shown (real properties as real numbers).
struct Change {
  std::string name;
  std::string from;
  std::string to;
};

// Divides by the entry's scale for real properties: 150 at scale 100 shows as "1.5". With scale 1
// the integer prints untouched.
std::string Shown(long value, int scale) {
  if (scale == 1) return std::to_string(value);
  std::ostringstream text;
  text << static_cast<double>(value) / scale;
  return text.str();
}

// A linear search of the name table; null for a property oxcam has no name for, which callers
// skip.
const IspPropertyName* IspName(OX_ISP_IMAGE_PROPERTIES property) {
  for (const auto& entry : kIspProperties) {
    if (entry.property == property) return &entry;
  }
  return nullptr;
}

const UvcPropertyName* UvcName(OX_UVC_IMAGE_PROPERTIES property) {
  for (const auto& entry : kUvcProperties) {
    if (entry.property == property) return &entry;
  }
  return nullptr;
}

// The settings of the pass that "ControlMode" chooses whose value differs
// from the camera's; `unchanged` counts the others.
std::vector<Change> SettingChanges(const OpenCamera& camera, const rapidjson::Document& profile,
                                   bool uvc, int& unchanged) {
  std::vector<Change> changes;
  const QuietLibrary quiet;  // a setting the camera cannot read shows as such
  // The UVC or ISP section of the profile, chosen by the pass.
  const auto& settings = profile[uvc ? "UVCProfiles" : "ISPProfiles"];
  // Asked once, before the loop, not for each setting.
  const bool eHDR = OxIsEHDRSupported(camera.handle()) == 1;
  for (const auto& member : settings.GetObject()) {
    // Members that are not integers count neither as changes nor as unchanged.
    if (!member.value.IsInt()) continue;
    const long wanted = member.value.GetInt();
    std::string name;
    long current = 0;
    int scale = 1;
    bool read = false;
    if (uvc) {
      const UvcPropertyName* entry = UvcName(ProfileNameToUVCProperty(member.name.GetString()));
      if (!entry) continue;
      int automatic = 0;
      name = entry->name;
      // Only the value is compared; the automatic flag read alongside it is ignored.
      read = OxGetUVCImageProcessing(camera.handle(), entry->property, current, automatic) == 0;
    } else {
      const IspPropertyName* entry = IspName(ProfileNameToISPProperty(member.name.GetString()));
      // The eHDR settings are passed over on a camera without eHDR.
      if (!entry || (entry->property >= OX_ISP_EHDR_MODE && !eHDR)) continue;
      int value = 0;
      int automatic = 0;
      name = entry->name;
      scale = entry->scale;
      read = OxGetISPImageProcessing(camera.handle(), entry->property, value, automatic) == 0;
      current = value;
    }
    // A setting that cannot be read is listed as a change from "unreadable", never as unchanged.
    if (read && current == wanted) {
      ++unchanged;
    } else {
      // For example, a scale-10 property reading 5 and wanted at 8 becomes the change "0.5" to
      // "0.8".
      changes.push_back({name, read ? Shown(current, scale) : "unreadable", Shown(wanted, scale)});
    }
  }
  return changes;
}

void ShowLoad(const std::string& selector, const std::string& path) {
  // The file is read before the camera is opened, so a bad or oversized file fails without
  // touching the camera.
  const std::string text = ReadProfileFile(path);
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  Load(camera, path, text);
  rapidjson::Document profile;
  profile.Parse(text.data(), text.size());  // the library accepted it
  const std::string controlMode = profile["ControlMode"].GetString();
  // UVC wins when ControlMode names both. With neither, no settings are compared and the pass
  // shows as "none".
  const bool uvc = controlMode.find("UVC") != std::string::npos;
  const bool isp = !uvc && controlMode.find("ISP") != std::string::npos;
  const auto& mode = profile["CameraProfile"];
  // Built in the same "WIDTHxHEIGHT FORMAT" shape as `current`, e.g. "1920x1080 YUYV", so the text
  // output can compare the two strings.
  const std::string wanted = std::to_string(mode["Width"].GetInt()) + "x" +
                             std::to_string(mode["Height"].GetInt()) + " " +
                             mode["PixelFormat"].GetString();
  int width = 0;
  int height = 0;
  std::string format;
  // Stays "unreadable" when the sensor format cannot be read, and then never equals `wanted`.
  std::string current = "unreadable";
  if (OxGetSensorFormat(camera.handle(), width, height, format) == 0) {
    current = std::to_string(width) + "x" + std::to_string(height) + " " + format;
  }
  int unchanged = 0;
  const std::vector<Change> changes =
      uvc || isp ? SettingChanges(camera, profile, uvc, unchanged) : std::vector<Change>{};
  const char* pass = uvc ? "UVC" : isp ? "ISP" : "none";

  if (JsonOutput()) {
    JsonDocument json;
    Field(*json, "path", camera.path());
    Field(*json, "file", path);
    Field(*json, "settings", std::string(pass));
    json->Key("mode");
    json->StartObject();
    Field(*json, "from", current);
    Field(*json, "to", wanted);
    json->EndObject();
    json->Key("changes");
    json->StartArray();
    for (const Change& change : changes) {
      json->StartObject();
      Field(*json, "name", change.name);
      Field(*json, "from", change.from);
      Field(*json, "to", change.to);
      json->EndObject();
    }
    json->EndArray();
    json->Key("unchanged");
    json->Int(unchanged);
    // Returning ends the scope, where JsonDocument closes the object and flushes it.
    return;
  }
  Print("%s is a valid profile (%s settings)\n", path.c_str(), pass);
  Print("Mode: %s%s\n", wanted.c_str(),
        current == wanted ? " (as now)" : ("  (now " + current + ")").c_str());
  for (const Change& change : changes) {
    Print("%s: %s -> %s\n", change.name.c_str(), change.from.c_str(), change.to.c_str());
  }
  // Singular only for exactly one.
  Print("%d other setting%s as now\n", unchanged, unchanged == 1 ? "" : "s");
}

// Activates the mode first and the settings second, trying both even when the first fails. The
// report is printed before any error, so it shows which half failed.
void Apply(const std::string& selector, const std::string& path) {
  const std::string text = ReadProfileFile(path);
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  Load(camera, path, text);
  const bool modeSet = OxActivateProfileStreaming(camera.handle()) == 0;
  const bool settingsWritten = OxActivateProfileImageProcessing(camera.handle()) == 0;
  if (JsonOutput()) {
    Show({JsonItem("path", camera.path()), JsonItem("file", path), JsonItem("mode_set", modeSet),
          JsonItem("settings_written", settingsWritten)});
  } else {
    Print("%s: mode %s, settings %s\n", camera.path().c_str(), modeSet ? "set" : "not set",
          settingsWritten ? "written" : "not written");
  }
  if (!modeSet || !settingsWritten) {
    // The reason is added only when the mode failed.
    throw CommandError{kFailure,
                       std::string("cannot apply ") + path + " to " + camera.path() +
                           (modeSet ? "" : ": no camera format has its size and pixel format")};
  }
}

// Reads the module's stored profile as text and prints it re-indented through Pretty.
void ShowStored(const std::string& selector) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  std::string text;
  if (OxGetOSPProfileConfig(camera.handle(), text) != 0) {
    throw CommandError{kFailure, "cannot read the stored profile of " + camera.path()};
  }
  rapidjson::Document profile;
  profile.Parse(text.data(), text.size());
  Print("%s\n", Pretty(profile).c_str());
}

// A value of -1 means none was given, so the flag is only read. Otherwise it is set and then read
// back, so the output shows what the module reports.
void Flag(const std::string& selector, const std::shared_ptr<int>& value) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  if (*value >= 0) {
    if (OxSetOSPProfileFlag(camera.handle(), static_cast<OX_OSP_PROFILE_FLAG>(*value)) != 0) {
      throw CommandError{kFailure, "cannot set the profile flag of " + camera.path()};
    }
  }
  OX_OSP_PROFILE_FLAG flag{};
  if (OxGetOSPProfileFlag(camera.handle(), flag) != 0) {
    throw CommandError{kFailure, "cannot read the profile flag of " + camera.path()};
  }
  Show({JsonItem("path", camera.path()),
        Item{"Profile flag", "flag", std::to_string(flag), long{flag}, {}}});
}

void Reset(const std::string& selector) {
  const OpenCamera camera(selector);
  RequireMakerFunctions(camera);
  // A nonzero result from the reset call is the only failure checked.
  if (OxResetOSPProfileConfig(camera.handle()) != 0) {
    throw CommandError{kFailure, "cannot reset the stored profile of " + camera.path()};
  }
  if (JsonOutput()) {
    Show({JsonItem("path", camera.path()), JsonItem("reset", true)});
  } else {
    Print("%s: ISP defaults restored, stored profile marked for reset\n", camera.path().c_str());
  }
}

// A temporary file that is removed with the object.
class TemporaryFile {
 public:
  // Uses TMPDIR when it is set and not empty, else /tmp. mkstemp replaces the XXXXXX in `path` in
  // place and creates the file.
  TemporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    path = std::string(folder && *folder ? folder : "/tmp") + "/oxcam-decode-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) throw CommandError{kFailure, "cannot create a temporary file in " + path};
    // Only the name is kept; the descriptor is closed at once, as the file is then used by path.
    close(fd);
  }
  // Removal happens when the object goes, after DecodeConfig has read the file back.
  ~TemporaryFile() { std::remove(path.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  std::string path;
};

// With an output path, the library writes the profile there and only a confirmation prints.
// Without one, it decodes into a temporary file, whose whole text is printed on the data stream.
void DecodeConfig(const std::string& image, const std::string& output) {
  RequireReadableFile(image);
  if (!output.empty()) {
    if (OxDecodeSensorConfig(image, output) != 0) {
      throw CommandError{kFailure, "cannot decode " + image + " into " + output};
    }
    if (JsonOutput()) {
      Show({JsonItem("file", image), JsonItem("output", output)});
    } else {
      Print("Wrote %s\n", output.c_str());
    }
    return;
  }
  const TemporaryFile decoded;
  if (OxDecodeSensorConfig(image, decoded.path) != 0) {
    throw CommandError{kFailure, "cannot decode " + image};
  }
  std::ifstream file(decoded.path);
  // Reads the whole file, newlines included, through stream buffer iterators.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Print("%s\n", text.c_str());
}

}  // namespace

// Each option's target lives in a shared_ptr captured by its callback, so it outlives this
// function. CLI11 fills it during parsing, and the callback reads it afterwards.
void AddProfileCommands(CLI::App& app) {
  auto* profile = app.add_subcommand("profile", "Camera profiles and the module's stored profile");
  // Exactly one of the profile subcommands must be given.
  profile->require_subcommand(1);

  auto* load =
      profile->add_subcommand("load", "Check a profile file and show what it would change");
  auto loadFile = std::make_shared<std::string>();
  load->add_option("file", *loadFile, "Profile (JSON)")->required();
  // The file option is added before the camera argument, so for load the file comes first on the
  // command line.
  load->callback([camera = AddCameraArgument(*load), loadFile] { ShowLoad(*camera, *loadFile); });

  auto* apply = profile->add_subcommand("apply", "Set a profile's mode and write its settings");
  auto applyFile = std::make_shared<std::string>();
  apply->add_option("file", *applyFile, "Profile (JSON)")->required();
  apply->callback([camera = AddCameraArgument(*apply), applyFile] { Apply(*camera, *applyFile); });

  auto* show =
      profile->add_subcommand("show", "Print the profile the module keeps, as a profile file");
  show->callback([camera = AddCameraArgument(*show)] { ShowStored(*camera); });

  auto* flag = profile->add_subcommand("flag", "Read, or set, the module's profile flag");
  // Here the camera is added before the value, so the camera comes first.
  auto flagCamera = AddCameraArgument(*flag);
  // -1 lies outside the accepted 0 to 255, so it marks a value left out.
  auto flagValue = std::make_shared<int>(-1);
  flag->add_option("value", *flagValue, "New flag (0 to 255)")->check(CLI::Range(0, 255));
  flag->callback([flagCamera, flagValue] { Flag(*flagCamera, flagValue); });

  auto* reset =
      profile->add_subcommand("reset", "Restore the ISP defaults and reset the stored profile");
  reset->callback([camera = AddCameraArgument(*reset)] { Reset(*camera); });

  auto* decode =
      app.add_subcommand("decode-config", "Decode a sensor configuration image into a profile");
  auto image = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  decode->add_option("image", *image, "Image written by export-config")->required();
  // When this is left empty, the decoded profile goes to the data stream.
  decode->add_option("-o,--output", *output, "Write the profile to this file instead");
  decode->callback([image, output] { DecodeConfig(*image, *output); });
}

}  // namespace oxcam
