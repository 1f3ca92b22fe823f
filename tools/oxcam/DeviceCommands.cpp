// list, info, formats
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Cli.h"
#include "HeaderText.h"
#include "Names.h"
#include "Output.h"

namespace oxcam {
namespace {

void List() {
  std::vector<std::string> names;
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
  if (count == 0) throw CommandError{kNotFound, "no cameras found"};
}

struct CameraIdentity {
  std::string path;
  std::string name;
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_USB;
  OX_CAMERA_PRODUCT_TYPE product = OX_CAMERA_PRODUCT_UNKNOWN;
  std::string hardwareId;  // USB cameras; empty when unknown
  OX_USB_DEVICE_SPEED speed = OX_USB_SPEED_UNKNOWN;
};

CameraIdentity Identify(const OpenCamera& camera) {
  const auto& handle = camera.handle();
  CameraIdentity identity;
  identity.path = camera.path();
  OxGetDeviceName(handle, identity.name);
  OxGetDeviceInterfaceType(handle, identity.interface);
  OxGetDeviceProductType(handle, identity.product);
  if (identity.interface == OX_CAMERA_INTERFACE_USB) {
    if (OxGetHardwareID(handle, identity.hardwareId) != 0) identity.hardwareId.clear();
    if (OxGetUSBDeviceSpeed(handle, identity.speed) != 0) identity.speed = OX_USB_SPEED_UNKNOWN;
  }
  return identity;
}

// Ends `info` with the failure status when a field could not be read, after
// everything that was read has been shown.
void RequireEverythingRead(const MakerDetails& details) {
  if (details.unread.empty()) return;
  std::string fields;
  for (const auto& label : details.unread) fields += (fields.empty() ? "" : ", ") + label;
  throw CommandError{kFailure, "could not read " + fields};
}

void PrintInfo(const OpenCamera& camera, const MakerDetails& details) {
  const CameraIdentity identity = Identify(camera);
  const bool usb = identity.interface == OX_CAMERA_INTERFACE_USB;
  const std::string product = ProductName(identity.interface, identity.product);
  if (JsonOutput()) {
    JsonDocument json;
    Field(*json, "path", identity.path);
    Field(*json, "name", identity.name);
    Field(*json, "interface", InterfaceName(identity.interface));
    Field(*json, "product", product);
    if (usb) {
      Field(*json, "hardware_id", identity.hardwareId);
      Field(*json, "usb_speed", UsbSpeedName(identity.speed));
    }
    if (!details.lines.empty()) {
      json->Key("maker");
      json->StartObject();
      for (const auto& [label, value] : details.lines) {
        const bool unread =
            std::find(details.unread.begin(), details.unread.end(), label) != details.unread.end();
        if (unread) {
          json->Key(label.c_str());
          json->Null();
        } else {
          Field(*json, label.c_str(), value);
        }
      }
      json->EndObject();
    }
    return;
  }
  Lines lines{{"Path", identity.path},
              {"Name", identity.name},
              {"Interface", InterfaceName(identity.interface)},
              {"Product", product}};
  if (usb) {
    lines.emplace_back("Hardware ID",
                       identity.hardwareId.empty() ? "unknown" : identity.hardwareId);
    lines.emplace_back("USB speed", UsbSpeedName(identity.speed));
  }
  for (const auto& [label, value] : details.lines) {
    lines.emplace_back(label, value.empty() ? "(could not be read)" : value);
  }
  PrintLines(lines);
}

void Info(const std::string& selector) {
  const OpenCamera camera(selector);
  const MakerDetails details = ReadMakerDetails(camera);
  PrintInfo(camera, details);
  RequireEverythingRead(details);
}

void Formats(const std::string& selector) {
  const OpenCamera camera(selector);
  std::vector<OxFormat> formats;
  if (OxGetFormatList(camera.handle(), formats) != 0) {
    throw CommandError{kFailure, "cannot list the video modes of " + camera.path()};
  }
  if (JsonOutput()) {
    JsonDocument json;
    Field(*json, "path", camera.path());
    json->Key("formats");
    json->StartArray();
    for (const OxFormat& f : formats) {
      json->StartObject();
      Field(*json, "format", ImageFormatName(f.format));
      Field(*json, "width", static_cast<long>(f.width));
      Field(*json, "height", static_cast<long>(f.height));
      Field(*json, "fps", static_cast<long>(f.framerate));
      json->EndObject();
    }
    json->EndArray();
  } else {
    Print("%-3s %-6s %-11s %s\n", "#", "FORMAT", "SIZE", "FPS");
    for (size_t i = 0; i < formats.size(); ++i) {
      const OxFormat& f = formats[i];
      Print("%-3zu %-6s %5ux%-5u %u\n", i, ImageFormatName(f.format), f.width, f.height,
            f.framerate);
    }
  }
  if (formats.empty()) throw CommandError{kNothingToDo, camera.path() + " has no video modes"};
}

}  // namespace

void AddDeviceCommands(CLI::App& app) {
  app.add_subcommand("list", "List the cameras with their index and device path")->callback(List);

  auto* info = app.add_subcommand("info", "Show a camera's identity and USB details");
  info->callback([camera = AddCameraArgument(*info)] { Info(*camera); });

  auto* formats = app.add_subcommand("formats", "List a camera's video modes");
  formats->callback([camera = AddCameraArgument(*formats)] { Formats(*camera); });
}

}  // namespace oxcam
