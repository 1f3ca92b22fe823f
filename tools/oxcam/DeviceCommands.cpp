// list, info, formats
#include <cstdio>
#include <vector>

#include "Cli.h"
#include "Names.h"

namespace oxcam {
namespace {

void List() {
  std::vector<std::string> names;
  const int count = OxDiscoverCameraDevices(names);
  if (count == 0) throw CommandError{kNotFound, "no cameras found"};
  for (size_t i = 0; i < names.size(); ++i) std::printf("%zu: %s\n", i, names[i].c_str());
}

void Info(const std::string& selector) {
  OpenCamera camera(selector);
  const auto& handle = camera.handle();
  std::string name;
  OxGetDeviceName(handle, name);
  OX_CAMERA_INTERFACE_TYPE interface = OX_CAMERA_INTERFACE_USB;
  OxGetDeviceInterfaceType(handle, interface);
  OX_CAMERA_PRODUCT_TYPE product = OX_CAMERA_PRODUCT_UNKNOWN;
  OxGetDeviceProductType(handle, product);

  std::printf("Path:         %s\n", camera.path().c_str());
  std::printf("Name:         %s\n", name.c_str());
  std::printf("Interface:    %s\n", InterfaceName(interface));
  std::printf("Product:      %s\n", ProductName(interface, product).c_str());
  if (interface != OX_CAMERA_INTERFACE_USB) return;
  std::string hardwareId;
  std::printf("Hardware ID:  %s\n",
              OxGetHardwareID(handle, hardwareId) == 0 ? hardwareId.c_str() : "unknown");
  OX_USB_DEVICE_SPEED speed = OX_USB_SPEED_UNKNOWN;
  if (OxGetUSBDeviceSpeed(handle, speed) != 0) speed = OX_USB_SPEED_UNKNOWN;
  std::printf("USB speed:    %s\n", UsbSpeedName(speed));
}

void Formats(const std::string& selector) {
  OpenCamera camera(selector);
  std::vector<OxFormat> formats;
  if (OxGetFormatList(camera.handle(), formats) != 0) {
    throw CommandError{kFailure, "cannot list the video modes of " + camera.path()};
  }
  if (formats.empty()) throw CommandError{kNothingToDo, camera.path() + " has no video modes"};
  std::printf("%-3s %-6s %-11s %s\n", "#", "FORMAT", "SIZE", "FPS");
  for (size_t i = 0; i < formats.size(); ++i) {
    const OxFormat& f = formats[i];
    std::printf("%-3zu %-6s %5ux%-5u %u\n", i, ImageFormatName(f.format), f.width, f.height,
                f.framerate);
  }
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
