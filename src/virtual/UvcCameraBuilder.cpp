/*
 * Creates a UVC camera's presence in sysfs and /dev from its board description. AssignVideoNodes
 * runs over all cameras first to fix the /dev/video numbers. AddUvcCamera then places the USB
 * device through UsbLayout, adds a control interface and one streaming interface per stream, and
 * for each stream creates a capture node, plus a metadata node when asked. All of a camera's
 * capture nodes share one UvcControls and, when the camera has a module, one module object. Their
 * persistent state lives in files under stateFolder, named from the camera's identity.
 */
#include "virtual/UvcCameraBuilder.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include "virtual/UvcVideoNode.h"
#include "virtual/Video4LinuxNode.h"
#include "virtual/VirtualPlatform.h"
#include "virtual/modules/QbiModule.h"
#include "virtual/modules/QbsModule.h"

namespace ox::virt {
namespace {

constexpr uint8_t kMiscellaneousClass =
    0xef;                           // devices with interface associations, as UVC cameras
constexpr size_t kCardLength = 31;  // the driver's name field holds 31 characters

void Check(int error, const std::string& path) {
  if (error != 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(error));
}

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x\n", value);
  return text;
}

// One interface of the camera's configuration 1, bound to uvcvideo.
std::string AddInterface(VirtualPlatform& board, const UsbLocation& device, unsigned number,
                         unsigned subclass, const std::optional<std::string>& name) {
  // Interface directories follow the USB core's form <device>:<configuration>.<interface>, such as
  // "2-1:1.0".
  const std::string dir = device.directory + "/" + device.name + ":1." + std::to_string(number);
  Check(board.AddDirectory(dir), dir);
  // Class 0e is video; subclass 1 (control) gets one endpoint and subclass 2 (streaming) none, as
  // in alternate setting 0.
  const std::pair<const char*, std::string> files[] = {
      {"bInterfaceNumber", Hex2(number)},     {"bInterfaceClass", "0e\n"},
      {"bInterfaceSubClass", Hex2(subclass)}, {"bInterfaceProtocol", "00\n"},
      {"bAlternateSetting", " 0\n"},          {"bNumEndpoints", subclass == 1 ? "01\n" : "00\n"}};
  for (const auto& [file, content] : files)
    Check(board.AddFile(dir + "/" + file, content), dir + "/" + file);
  // Only the control interface is passed a name, and only when the board gives one; streaming
  // interfaces get std::nullopt.
  if (name) Check(board.AddFile(dir + "/interface", *name + "\n"), dir + "/interface");
  Check(board.AddLink(dir + "/driver", RelativeLink(dir, "/sys/bus/usb/drivers/uvcvideo")),
        dir + "/driver");
  return dir;
}

void AddVideoNode(VirtualPlatform& board, const std::string& interfaceDir, int number, int index,
                  const std::string& card, std::shared_ptr<CharDevice> device) {
  AddVideo4LinuxNode(board, interfaceDir, "video" + std::to_string(number),
                     static_cast<unsigned>(number), card, {{"index", std::to_string(index) + "\n"}},
                     std::move(device));
}

// Vendor and product ids in hex, then the serial when there is one, otherwise the port, such as
// "uvc-1234-abcd-port-2-1.3"; without a serial, the same camera on another port gets other state
// files.
std::string StateName(const UvcCameraDescription& camera, const UsbLocation& location) {
  char ids[16];
  std::snprintf(ids, sizeof ids, "%04x-%04x", camera.vendorId, camera.productId);
  return std::string("uvc-") + ids + "-" +
         (camera.serial ? *camera.serial : "port-" + location.name);
}

// The smallest non-negative number not in used.
int LowestFree(const std::set<int>& used) {
  int number = 0;
  while (used.count(number)) ++number;
  return number;
}

}  // namespace

std::vector<std::vector<UvcNodeNumbers>> AssignVideoNodes(
    const std::vector<UvcCameraDescription>& cameras) {
  std::set<int> used;
  for (size_t i = 0; i < cameras.size(); ++i) {
    for (int number : cameras[i].nodes) {
      // All named numbers are reserved before any is assigned, so earlier unnamed cameras skip
      // them. If camera 0 names nothing and wants metadata while camera 1 names 0, camera 0 gets
      // capture 1 and metadata 2.
      if (!used.insert(number).second) {
        throw std::runtime_error("uvc-cameras[" + std::to_string(i) + "] (line " +
                                 std::to_string(cameras[i].line) + "): /dev/video" +
                                 std::to_string(number) + " is named twice");
      }
    }
  }
  std::vector<std::vector<UvcNodeNumbers>> assigned;
  for (const UvcCameraDescription& camera : cameras) {
    std::vector<UvcNodeNumbers> streams;
    // A camera naming no nodes gets one stream; otherwise it gets one stream per named number.
    const size_t count = camera.nodes.empty() ? 1 : camera.nodes.size();
    for (size_t k = 0; k < count; ++k) {
      UvcNodeNumbers numbers;
      numbers.capture = camera.nodes.empty() ? LowestFree(used) : camera.nodes[k];
      used.insert(numbers.capture);
      if (camera.metadata) {
        numbers.metadata = LowestFree(used);
        used.insert(numbers.metadata);
      }
      streams.push_back(numbers);
    }
    assigned.push_back(streams);
  }
  return assigned;
}

void AddUvcCamera(VirtualPlatform& board, UsbLayout& usb, const UvcCameraDescription& camera,
                  const std::vector<UvcNodeNumbers>& nodes, uint32_t kernelVersion,
                  const std::string& stateFolder) {
  UsbIdentity identity;
  identity.vendorId = camera.vendorId;
  identity.productId = camera.productId;
  identity.bcdDevice = camera.bcdDevice;
  identity.deviceClass = kMiscellaneousClass;
  identity.product = camera.card;
  identity.manufacturer = camera.manufacturer;
  identity.serial = camera.serial;
  const UsbLocation location = usb.Add(camera.usb, identity);

  // Interface 0 is the control interface, and every video node of the camera is parented under it.
  const std::string control = AddInterface(board, location, 0, 1, camera.interfaceName);
  for (size_t k = 0; k < nodes.size(); ++k)
    AddInterface(board, location, static_cast<unsigned>(k + 1), 2, std::nullopt);

  // The card name is cut to 31 characters for the V4L2 identity, while the USB product string
  // keeps the full name.
  const UvcIdentity uvc{camera.card.substr(0, kCardLength), usb.BusInfo(location), kernelVersion};
  // One control set per camera, shared by every stream, so a value set through one node shows
  // through the others.
  auto controls = std::make_shared<UvcControls>(
      camera.controls,
      std::make_shared<DeviceStateStore>(stateFolder, StateName(camera, location)));
  // index numbers the nodes under the control interface in creation order: each stream's capture
  // node, then its metadata node.
  int index = 0;
  std::shared_ptr<UvcModule> module;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const UvcNodeNumbers& numbers = nodes[k];
    // Each stream gets its own format object; a module, when present, is built with the first
    // stream's.
    auto formats = std::make_shared<UvcFormats>(camera.formats);
    // Streaming interface k + 1 of the camera is claimed across processes
    // through "<camera>-stream<k + 1>.lock" in the state folder.
    const std::string streamLock = stateFolder.empty()
                                       ? ""
                                       : stateFolder + "/" + StateName(camera, location) +
                                             "-stream" + std::to_string(k + 1) + ".lock";
    auto capture = std::make_shared<UvcCaptureNode>(uvc, formats, controls, streamLock);
    // The module is created once, at the first stream, and the same object goes to every capture
    // node; the clock and sleep callbacks hold board by reference, so board must outlive the
    // module.
    if (camera.module && !module) {
      const ModuleClock clock = [&board] { return board.MonotonicNow(); };
      auto store =
          std::make_shared<DeviceStateStore>(stateFolder, StateName(camera, location) + "-module");
      if (camera.module->kind == ModuleKind::QBI) {
        module = std::make_shared<QbiModule>(*camera.module, clock, store, formats);
      } else {
        module = std::make_shared<QbsModule>(*camera.module, clock, store, formats);
      }
      module->Bus().SetTiming(camera.module->busHz,
                              [&board](std::chrono::nanoseconds time) { board.SleepFor(time); });
    }
    // Only the first stream sets the boot port, tying the module's bridge to the camera's bus and
    // chain on the simulated USB bus.
    if (module && k == 0) {
      module->Bridge().SetBootPort(std::make_shared<UsbBootPort>(
          board.UsbBus(), camera.usb.bus, camera.usb.ports, camera.module->usbBoot, stateFolder,
          StateName(camera, location) + "-usbboot"));
    }
    if (module) capture->SetExtensionUnit(module);
    AddVideoNode(board, control, numbers.capture, index++, uvc.card, capture);
    if (numbers.metadata >= 0) {
      AddVideoNode(board, control, numbers.metadata, index++, uvc.card,
                   std::make_shared<UvcMetadataNode>(uvc));
    }
  }
}

}  // namespace ox::virt
