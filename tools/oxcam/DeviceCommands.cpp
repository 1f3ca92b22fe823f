// list, formats
#include <cstdio>
#include <vector>

#include "Cli.h"
#include "Modes.h"
#include "Names.h"
#include "Output.h"

namespace oxcam {
namespace {

void List() {
  std::vector<std::string> names;
  // The returned count decides the not-found exit, while the names vector drives the listing.
  const int count = OxDiscoverCameraDevices(names);
  if (JsonOutput()) {
    JsonDocument json;
    json->Key("cameras");
    json->StartArray();
    for (size_t i = 0; i < names.size(); ++i) {
      json->StartObject();
      Field(*json, "index", static_cast<long>(i));
      Field(*json, "name", names[i]);
      Field(*json, "path", PathOfDisplayName(names[i]));
      json->EndObject();
    }
    json->EndArray();
  } else {
    for (size_t i = 0; i < names.size(); ++i) Print("%zu: %s\n", i, names[i].c_str());
  }
  // The list is printed even when empty before exit 3; the index shown is the number OpenCamera
  // accepts as a selector.
  if (count == 0) throw CommandError{kNotFound, "no cameras found"};
}

void Formats(const std::string& selector) {
  const OpenCamera camera(selector);
  const std::vector<OxFormat> modes = ListModes(camera);
  if (JsonOutput()) {
    JsonDocument json;
    Field(*json, "path", camera.path());
    json->Key("formats");
    json->StartArray();
    for (size_t i = 0; i < modes.size(); ++i) {
      json->StartObject();
      WriteItems(*json, ModeItems(i, modes[i]));
      json->EndObject();
    }
    json->EndArray();
  } else {
    Print("%-3s %-6s %-11s %s\n", "#", "FORMAT", "SIZE", "FPS");
    for (size_t i = 0; i < modes.size(); ++i) {
      const OxFormat& f = modes[i];
      Print("%-3zu %-6s %5ux%-5u %u\n", i, ImageFormatName(f.format), f.width, f.height,
            f.framerate);
    }
  }
  // An empty mode list still prints the header or empty array before ending with exit 2; each
  // mode's index i is the one shown beside it.
  if (modes.empty()) throw CommandError{kNothingToDo, camera.path() + " has no video modes"};
}

}  // namespace

void AddDeviceCommands(CLI::App& app) {
  app.add_subcommand("list", "List the cameras with their index and device path")->callback(List);

  // Registered here so the help shows info between list and formats.
  AddInfoCommand(app);

  auto* formats = app.add_subcommand("formats", "List a camera's video modes");
  formats->callback([camera = AddCameraArgument(*formats)] { Formats(*camera); });
}

}  // namespace oxcam
