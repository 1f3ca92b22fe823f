/*
 * Places UVC cameras on the buses of a simulated xHCI controller and builds the matching sysfs
 * tree and simulated bus devices. Place is static and runs first over the board's cameras; it
 * fills in each open bus and root port and rejects conflicting placements. Add then creates each
 * camera's directory, creating the root hub and any intermediate hubs on the way. Every created
 * location goes into placed, keyed by bus and port chain, with the root hub under the empty chain.
 * AddAt needs its parent already in placed, so hubs are added shallowest first, as Add's loop
 * does.
 */
#include "virtual/UsbLayout.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "virtual/VirtualPlatform.h"

namespace ox::virt {
namespace {

constexpr uint16_t kLinuxFoundation = 0x1d6b;
constexpr uint8_t kHubClass = 0x09;
// Root-port numbers above this are rejected by Place, since chains store ports as uint8_t.
constexpr unsigned kMaxRootPorts = 255;

// Every speed from SuperSpeed up counts as USB 3, which decides both the default bus and the kind
// of root hub and hubs the device sits under.
bool IsSuperSpeed(int speed) {
  return speed >= LIBUSB_SPEED_SUPER;
}

// The speed attribute in Mbit/s, as the USB core writes it.
const char* SpeedText(int speed) {
  switch (speed) {
    case LIBUSB_SPEED_LOW: return "1.5";
    case LIBUSB_SPEED_FULL: return "12";
    case LIBUSB_SPEED_HIGH: return "480";
    case LIBUSB_SPEED_SUPER: return "5000";
    // Any speed above SuperSpeed, and any value not listed, reads as 10000.
    default: return "10000";
  }
}

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Joins port numbers with dots, so {1, 3, 2} gives "1.3.2", the devpath form; an empty chain gives
// an empty string.
std::string Chain(const std::vector<uint8_t>& ports) {
  std::string text;
  for (uint8_t port : ports) text += (text.empty() ? "" : ".") + std::to_string(port);
  return text;
}

void Check(int error, const std::string& path) {
  if (error != 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(error));
}

std::string Owner(const std::vector<UvcCameraDescription>& cameras, size_t index) {
  return "uvc-cameras[" + std::to_string(index) + "] (line " + std::to_string(cameras[index].line) +
         ")";
}

// True only for a proper prefix; Place catches equal chains separately so they get their own
// message.
bool IsPrefix(const std::vector<uint8_t>& shorter, const std::vector<uint8_t>& longer) {
  return shorter.size() < longer.size() &&
         std::equal(shorter.begin(), shorter.end(), longer.begin());
}

}  // namespace

UsbLayout::UsbLayout(VirtualPlatform& platform, std::string controllerPath, std::string release)
    : board(platform), controller("/sys" + controllerPath), kernelRelease(std::move(release)) {}

void UsbLayout::Place(std::vector<UvcCameraDescription>& cameras) {
  for (UvcCameraDescription& camera : cameras) {
    // A bus of 0 means the camera left it open.
    if (camera.usb.bus == 0) camera.usb.bus = IsSuperSpeed(camera.usb.speed) ? 2 : 1;
  }
  // Cameras without a port take the lowest root port of their bus that no
  // other camera starts its chain with; a root hub has at most 255 ports.
  std::map<uint8_t, std::set<unsigned>> takenRootPorts;
  for (const UvcCameraDescription& camera : cameras) {
    // Root ports of cameras that name a chain are reserved first, so an open camera never takes
    // one, whatever the board order.
    if (!camera.usb.ports.empty()) takenRootPorts[camera.usb.bus].insert(camera.usb.ports.front());
  }
  // Example: one camera names chain {1, 2} on bus 1 and two later cameras on bus 1 leave theirs
  // open; taken is {1}, so they get ports 2 and 3 in board order.
  for (size_t i = 0; i < cameras.size(); ++i) {
    UsbPlacement& usb = cameras[i].usb;
    if (!usb.ports.empty()) continue;
    std::set<unsigned>& taken = takenRootPorts[usb.bus];
    unsigned port = 1;
    while (taken.count(port)) ++port;
    // port is unsigned, so the loop can reach 256, and that is reported here before the uint8_t
    // cast below could store it.
    if (port > kMaxRootPorts) {
      throw std::runtime_error(Owner(cameras, i) + ": every root port of bus " +
                               std::to_string(usb.bus) + " is taken (" +
                               std::to_string(kMaxRootPorts) +
                               "); give the camera another bus or a port chain through a hub");
    }
    taken.insert(port);
    usb.ports = {static_cast<uint8_t>(port)};
  }
  // Pairwise check of the final placements, named and chosen alike; cameras on different buses
  // never conflict.
  for (size_t i = 0; i < cameras.size(); ++i) {
    for (size_t j = i + 1; j < cameras.size(); ++j) {
      const UsbPlacement& a = cameras[i].usb;
      const UsbPlacement& b = cameras[j].usb;
      if (a.bus != b.bus) continue;
      const std::string where = std::to_string(a.bus) + "-";
      if (IsSuperSpeed(a.speed) != IsSuperSpeed(b.speed)) {
        throw std::runtime_error(
            Owner(cameras, i) + " and " + Owner(cameras, j) + ": bus " + std::to_string(a.bus) +
            " mixes USB 2 and SuperSpeed devices; an xHCI controller puts them "
            "on separate buses");
      }
      if (a.ports == b.ports) {
        throw std::runtime_error(Owner(cameras, j) + ": port " + where + Chain(b.ports) +
                                 " is taken by " + Owner(cameras, i));
      }
      // A chain that extends another camera's chain, such as {1} and {1, 3}, would need that
      // camera to be a hub.
      if (IsPrefix(a.ports, b.ports) || IsPrefix(b.ports, a.ports)) {
        throw std::runtime_error(
            Owner(cameras, i) + " and " + Owner(cameras, j) +
            ": one port chain passes through the other camera, which is not a hub");
      }
    }
  }
}

// placement.ports must be non-empty, as Place ensures. Each proper prefix of the chain not yet in
// placed gets a generic hub. For bus 2 and chain {1, 3, 2} that gives hubs 2-1 and 2-1.3, then the
// device 2-1.3.2. Later cameras on the same prefix reuse those hubs.
UsbLocation UsbLayout::Add(const UsbPlacement& placement, const UsbIdentity& identity) {
  EnsureRootHub(placement.bus, placement.speed);
  const bool super = IsSuperSpeed(placement.speed);
  for (size_t length = 1; length < placement.ports.size(); ++length) {
    const std::vector<uint8_t> hubPorts(placement.ports.begin(), placement.ports.begin() + length);
    if (placed.count({placement.bus, hubPorts})) continue;
    UsbIdentity hub;
    hub.vendorId = 0x05e3;  // a common four-port hub
    hub.productId = super ? 0x0620 : 0x0610;
    hub.bcdDevice = 0x0660;
    hub.deviceClass = kHubClass;
    hub.product = super ? "USB3.2 Hub" : "USB2.1 Hub";
    AddAt(placement.bus, hubPorts, super ? LIBUSB_SPEED_SUPER : LIBUSB_SPEED_HIGH, hub);
  }
  return AddAt(placement.bus, placement.ports, placement.speed, identity);
}

std::string UsbLayout::BusInfo(const UsbLocation& location) const {
  // Takes the last component of the controller path, so "/sys/devices/pci0000:00/0000:00:14.0"
  // with devpath "1.3" gives "usb-0000:00:14.0-1.3".
  return "usb-" + controller.substr(controller.rfind('/') + 1) + "-" + location.devpath;
}

void UsbLayout::EnsureRootHub(uint8_t bus, int speed) {
  // The root hub is stored under the empty chain; later calls for the same bus return at once,
  // whatever speed they pass.
  if (placed.count({bus, {}})) return;
  const bool super = IsSuperSpeed(speed);
  UsbLocation location;
  location.name = "usb" + std::to_string(bus);
  location.directory = controller + "/" + location.name;
  location.devpath = "0";
  unsigned major = 0;
  unsigned minor = 0;
  // bcdDevice carries the release's major number in the high byte and the minor in the low byte;
  // parts that do not parse stay 0.
  std::sscanf(kernelRelease.c_str(), "%u.%u", &major, &minor);
  UsbIdentity root;
  root.vendorId = kLinuxFoundation;
  root.productId = super ? 0x0003 : 0x0002;
  root.bcdDevice = static_cast<uint16_t>((major & 0xff) << 8 | (minor & 0xff));
  root.deviceClass = kHubClass;
  root.product = "xHCI Host Controller";
  root.manufacturer = "Linux " + kernelRelease + " xhci-hcd";
  root.serial = controller.substr(controller.rfind('/') + 1);

  Check(board.AddDirectory(location.directory), location.directory);
  // Addresses come from the simulated bus, per bus number, so the sysfs devnum and the address
  // libusb reports agree.
  const uint8_t address = board.UsbBus().NewAddress(bus);
  WriteAttributes(location, bus, address, super ? LIBUSB_SPEED_SUPER : LIBUSB_SPEED_HIGH, root);

  platform::UsbDeviceInfo info;
  info.bus = bus;
  info.address = address;
  info.speed = super ? LIBUSB_SPEED_SUPER : LIBUSB_SPEED_HIGH;
  info.vendorId = root.vendorId;
  info.productId = root.productId;
  info.bcdDevice = root.bcdDevice;
  info.deviceClass = kHubClass;
  info.numConfigurations = 1;
  board.UsbBus().Attach(std::make_shared<UsbBusDevice>(info));
  placed[{bus, {}}] = location;
}

UsbLocation UsbLayout::AddAt(uint8_t bus, const std::vector<uint8_t>& ports, int speed,
                             const UsbIdentity& identity) {
  // ports must be non-empty. The parent is the chain without its last port, which is the root hub
  // when that leaves it empty; placed.at throws std::out_of_range if the parent was never added.
  const std::vector<uint8_t> parentPorts(ports.begin(), ports.end() - 1);
  UsbLocation location;
  location.devpath = Chain(ports);
  // Bus 2 with chain {1, 3} gives the name "2-1.3", nested in the parent's directory.
  location.name = std::to_string(bus) + "-" + location.devpath;
  location.directory = placed.at({bus, parentPorts}).directory + "/" + location.name;
  Check(board.AddDirectory(location.directory), location.directory);
  const uint8_t address = board.UsbBus().NewAddress(bus);
  WriteAttributes(location, bus, address, speed, identity);

  platform::UsbDeviceInfo info;
  info.bus = bus;
  info.address = address;
  info.ports = ports;
  info.speed = speed;
  info.vendorId = identity.vendorId;
  info.productId = identity.productId;
  info.bcdDevice = identity.bcdDevice;
  info.deviceClass = identity.deviceClass;
  info.numConfigurations = 1;
  board.UsbBus().Attach(std::make_shared<UsbBusDevice>(info));
  placed[{bus, ports}] = location;
  return location;
}

void UsbLayout::WriteAttributes(const UsbLocation& location, uint8_t bus, int devnum, int speed,
                                const UsbIdentity& identity) {
  const std::string& dir = location.directory;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"idVendor", Hex("%04x\n", identity.vendorId)},
      {"idProduct", Hex("%04x\n", identity.productId)},
      {"bcdDevice", Hex("%04x\n", identity.bcdDevice)},
      {"bDeviceClass", Hex("%02x\n", identity.deviceClass)},
      {"bNumConfigurations", "1\n"},
      {"busnum", std::to_string(bus) + "\n"},
      {"devnum", std::to_string(devnum) + "\n"},
      {"devpath", location.devpath + "\n"},
      {"speed", std::string(SpeedText(speed)) + "\n"},
      {"version", IsSuperSpeed(speed) ? " 3.20\n" : " 2.00\n"},
  };
  for (const auto& [name, content] : files)
    Check(board.AddFile(dir + "/" + name, content), dir + "/" + name);
  // Each optional string is written only when set, so a device without a serial gets no serial
  // file.
  const std::pair<const char*, const std::optional<std::string>*> strings[] = {
      {"product", &identity.product},
      {"manufacturer", &identity.manufacturer},
      {"serial", &identity.serial}};
  for (const auto& [name, value] : strings) {
    if (*value) Check(board.AddFile(dir + "/" + name, **value + "\n"), dir + "/" + name);
  }
  // Every device, hubs included, also gets a link in /sys/bus/usb/devices, relative to that
  // directory and pointing at its nested directory.
  const std::string link = "/sys/bus/usb/devices/" + location.name;
  Check(board.AddLink(link, RelativeLink("/sys/bus/usb/devices", dir)), link);
}

}  // namespace ox::virt
