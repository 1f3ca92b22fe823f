/*
 * Turns the media-devices descriptions into nodes on the virtual board. AddMediaDevices first
 * settles every node number across all devices. For each device it then numbers the graph with
 * NumberGraph and makes one state store for its link flags. It adds a controller node if the
 * device has one, plus a MediaPipeline shared by the sub-device and capture nodes it creates next.
 * Sysfs directories, links and /dev entries are made through the board, and a failure to create
 * any of them throws std::runtime_error naming the path.
 */
#include "virtual/media/MediaGraphBuilder.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <stdexcept>

#include "virtual/DeviceStateStore.h"
#include "virtual/PathTree.h"
#include "virtual/Video4LinuxNode.h"
#include "virtual/VirtualPlatform.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/media/MediaPipeline.h"
#include "virtual/media/MediaVideoNode.h"
#include "virtual/media/SubdevNode.h"

namespace ox::virt {
namespace {

// The object type in the top byte of a graph object id.
constexpr uint32_t kPadObject = 1u << 24;
constexpr uint32_t kLinkObject = 2u << 24;
constexpr uint32_t kInterfaceObject = 3u << 24;

// Turns an errno value from the board into an exception naming the path; 0 passes.
void Check(int error, const std::string& path) {
  if (error != 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(error));
}

// Zero-fills the fixed char array and copies the text, cut to N-1 characters so the field always
// ends in a NUL.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::snprintf(field, N, "%s", text.c_str());
}

std::string Where(size_t device, int line) {
  return "media-devices[" + std::to_string(device) + "] (line " + std::to_string(line) + ")";
}

// Node numbers of each device's entities: given ones first, then the
// lowest free, per kind (/dev/videoN shared with the UVC cameras).
struct NodeNumbers {
  // One /dev/mediaN number per device, -1 for a device with neither a given number nor a
  // controller.
  std::vector<int> media;
  // Per device, one number per entity in entity order, -1 for an entity with no video or
  // sub-device interface and no given number.
  std::vector<std::vector<int>> entities;
};

// Takes the smallest number not yet in the set and marks it used; with {0, 1, 3} taken it returns
// 2.
int TakeLowest(std::set<int>& used) {
  int number = 0;
  while (used.count(number)) ++number;
  used.insert(number);
  return number;
}

// videoTaken is taken by value because the numbers handed out here are added to it.
NodeNumbers AssignNodes(const std::vector<MediaDeviceDescription>& devices,
                        std::set<int> videoTaken) {
  std::set<int> media;
  std::set<int> subdevs;
  const auto reserve = [](std::set<int>& used, int number, const std::string& where,
                          const std::string& node) {
    // A number given twice, by two devices or two entities, throws naming the second; video
    // numbers also clash with those already in videoTaken.
    if (!used.insert(number).second)
      throw std::runtime_error(where + ": " + node + std::to_string(number) + " is taken twice");
  };
  // All given numbers are reserved before any free one is handed out, so an earlier device's free
  // pick never takes a later device's given number.
  for (size_t d = 0; d < devices.size(); ++d) {
    const MediaDeviceDescription& device = devices[d];
    if (device.node) reserve(media, *device.node, Where(d, device.line), "/dev/media");
    for (const EntityDescription& entity : device.entities) {
      if (!entity.node) continue;
      const bool video = entity.interface == EntityDescription::Interface::Video;
      reserve(video ? videoTaken : subdevs, *entity.node,
              Where(d, device.line) + ": entity '" + entity.name + "'",
              video ? "/dev/video" : "/dev/v4l-subdev");
    }
  }
  NodeNumbers numbers;
  for (const MediaDeviceDescription& device : devices) {
    numbers.media.push_back(device.node         ? *device.node
                            : device.controller ? TakeLowest(media)
                                                : -1);
    std::vector<int> entities;
    for (const EntityDescription& entity : device.entities) {
      using Interface = EntityDescription::Interface;
      if (entity.node) {
        entities.push_back(*entity.node);
      } else if (entity.interface == Interface::Video) {
        entities.push_back(TakeLowest(videoTaken));
      } else if (entity.interface == Interface::Subdevice) {
        entities.push_back(TakeLowest(subdevs));
      } else {
        entities.push_back(-1);
      }
    }
    numbers.entities.push_back(entities);
  }
  return numbers;
}

// Makes the sysfs directory with its model and dev files, links it from /sys/bus/media/devices and
// /sys/dev/char, then adds the character device; number 0 gives media0 with dev file
// "<kMediaMajor>:0".
void AddMediaNode(VirtualPlatform& board, const std::string& parent, int number,
                  const std::string& model, std::shared_ptr<CharDevice> device) {
  const std::string node = "media" + std::to_string(number);
  const std::string numbers = std::to_string(kMediaMajor) + ":" + std::to_string(number);
  const std::string dir = parent + "/" + node;
  Check(board.AddDirectory(dir), dir);
  Check(board.AddFile(dir + "/model", model + "\n"), dir + "/model");
  Check(board.AddFile(dir + "/dev", numbers + "\n"), dir + "/dev");
  Check(board.AddDirectory("/sys/bus/media/devices"), "/sys/bus/media/devices");
  const std::pair<std::string, std::string> links[] = {
      {"/sys/bus/media/devices/" + node, RelativeLink("/sys/bus/media/devices", dir)},
      {"/sys/dev/char/" + numbers, RelativeLink("/sys/dev/char", dir)}};
  for (const auto& [link, target] : links) Check(board.AddLink(link, target), link);
  Check(board.AddCharDevice("/dev/" + node, kMediaMajor, static_cast<unsigned>(number),
                            std::move(device)),
        "/dev/" + node);
}

// Both the media version and the driver version report the kernel version passed to the builder.
media_device_info DeviceInfo(const MediaDeviceDescription& device, uint32_t kernelVersion) {
  media_device_info info{};
  CopyText(info.driver, device.driver);
  CopyText(info.model, device.model);
  CopyText(info.serial, device.serial);
  CopyText(info.bus_info, device.busInfo);
  info.media_version = kernelVersion;
  info.hw_revision = device.hwRevision;
  info.driver_version = kernelVersion;
  return info;
}

// The platform device the media device hangs from: "platform:vimc" lives
// at /sys/devices/platform/vimc.
std::string DeviceDirectory(const MediaDeviceDescription& device) {
  // Bus info "platform:cam/0" gives /sys/devices/platform/cam-0. A slash in the name becomes '-',
  // and an empty name falls back to the driver name.
  const std::string prefix = "platform:";
  std::string name =
      device.busInfo.rfind(prefix, 0) == 0 ? device.busInfo.substr(prefix.size()) : device.busInfo;
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  return "/sys/devices/platform/" + (name.empty() ? device.driver : name);
}

// A sensor's sub-device hangs from its I2C client, which the kernel names
// B-AAAA (bus, four hex digits of the address), the name the sensor
// driver puts after its own: "zeps 3-0048". Other sub-devices hang from
// the media device's platform device.
std::string SubdeviceParent(VirtualPlatform& board, const std::string& entity,
                            const std::string& platformDevice) {
  // Group 1 is the sensor's own name, group 2 the client name, group 3 the bus number; "cam
  // 3-0048" gives "cam", "3-0048" and "3". A name in any other form hangs from the platform
  // device.
  static const std::regex kClient("^(\\S+) ((\\d+)-[0-9a-f]{4})$");
  std::smatch match;
  if (!std::regex_match(entity, match, kClient)) return platformDevice;
  const std::string client = match[2];
  // A client the board's I2C buses registered is where the kernel put it.
  if (auto registered = board.RealPath("/sys/bus/i2c/devices/" + client)) return *registered;
  // Otherwise the client directory is made under the platform device i2c-B, with a name file and a
  // bus link, unless an earlier sub-device already made it.
  const std::string dir = "/sys/devices/platform/i2c-" + match[3].str() + "/" + client;
  if (board.Stat(dir).type == platform::PathType::Directory) return dir;
  Check(board.AddDirectory(dir), dir);
  Check(board.AddFile(dir + "/name", match[1].str() + "\n"), dir + "/name");
  Check(board.AddDirectory("/sys/bus/i2c/devices"), "/sys/bus/i2c/devices");
  const std::string link = "/sys/bus/i2c/devices/" + client;
  Check(board.AddLink(link, RelativeLink("/sys/bus/i2c/devices", dir)), link);
  return dir;
}

// The controls of the maker's module driver on the sensor sub-device of a
// module the board put on an I2C bus: entity "zeps B-00AA" with a module
// at address 0xAA of bus B. Null for any other sub-device.
std::shared_ptr<ZepsDriverControls> DriverControlsOf(VirtualPlatform& board,
                                                     const std::string& entity) {
  // Here the groups are the bus number and the hex address; "cam 2-001a" looks on /dev/i2c-2 for a
  // module at 0x1a.
  static const std::regex kClient("^\\S+ (\\d+)-([0-9a-f]{4})$");
  std::smatch match;
  if (!std::regex_match(entity, match, kClient)) return nullptr;
  // No adapter, or no module at that address, gives null, so the sub-device gets no driver
  // controls.
  auto adapter = FindI2cAdapter(board, "/dev/i2c-" + match[1].str());
  if (!adapter) return nullptr;
  const auto address = static_cast<uint8_t>(std::stoul(match[2].str(), nullptr, 16));
  auto module = adapter->ModuleAt(address);
  if (!module) return nullptr;
  return std::make_shared<ZepsDriverControls>(adapter, address, module);
}

// A capture node: its driver's formats at the modes of the sensor behind it.
std::shared_ptr<MediaVideoNode> CaptureNode(const MediaVideoIdentity& identity,
                                            const EntityDescription& entity, size_t index,
                                            std::shared_ptr<MediaPipeline> pipeline,
                                            const std::string& stateFolder) {
  MediaCapture capture;
  capture.description = *entity.capture;
  // The modes come from the sensors the pipeline finds behind entity index; an empty list throws.
  capture.modes = pipeline->SensorModes(index);
  if (capture.modes.empty())
    throw std::runtime_error("capture node '" + entity.name +
                             "': no sensor behind it offers a size with frame rates");
  capture.entity = index;
  capture.pipeline = std::move(pipeline);
  // With no state folder there is no stream lock. Driver "drv", bus info "platform:x" and entity
  // "cap" give "<folder>/capture-drv-platform:x-cap.lock".
  if (!stateFolder.empty())
    capture.streamLock = stateFolder + "/capture-" + identity.driver + "-" + identity.busInfo +
                         "-" + entity.name + ".lock";
  return std::make_shared<MediaVideoNode>(identity, std::move(capture));
}

}  // namespace

// Entities with a given id keep it; every other object takes the next counter value. The order is
// fixed: each entity and then its pads, then data links, then each interface with its link, then
// ancillary links. Pad, link and interface ids carry their type byte over that counter, so pad
// counter 3 becomes 0x01000003.
MediaTopology NumberGraph(const MediaDeviceDescription& device, const std::vector<int>& nodes) {
  MediaTopology topology;
  std::set<uint32_t> given;
  for (const EntityDescription& entity : device.entities) {
    if (entity.id) given.insert(entity.id);
  }
  uint32_t counter = 0;
  // Skips any value an entity was given; with id 2 given, the counter yields 1, 3, 4.
  const auto next = [&] {
    do ++counter;
    while (given.count(counter));
    return counter;
  };
  std::map<std::string, size_t> byName;
  std::vector<uint32_t> entityIds;
  std::vector<std::vector<uint32_t>> padIds;
  for (size_t i = 0; i < device.entities.size(); ++i) {
    const EntityDescription& entity = device.entities[i];
    media_v2_entity record{};
    record.id = entity.id ? entity.id : next();
    CopyText(record.name, entity.name);
    record.function = entity.function;
    record.flags = entity.flags;
    topology.entities.push_back(record);
    byName[entity.name] = i;
    entityIds.push_back(record.id);
    padIds.emplace_back();
    // The pad index is the pad's position in the entity's list, the index SetupLink checks
    // requests against.
    for (uint32_t index = 0; index < entity.pads.size(); ++index) {
      media_v2_pad pad{};
      pad.id = kPadObject | next();
      pad.entity_id = record.id;
      pad.flags = entity.pads[index].flags;
      pad.index = index;
      topology.pads.push_back(pad);
      padIds.back().push_back(pad.id);
    }
  }
  const auto addLink = [&](uint32_t source, uint32_t sink, uint32_t flags) {
    media_v2_link link{};
    link.id = kLinkObject | next();
    link.source_id = source;
    link.sink_id = sink;
    link.flags = flags;
    topology.links.push_back(link);
  };
  for (const LinkDescription& link : device.links) {
    if (link.nature != LinkDescription::Nature::Data) continue;
    // byName.at throws std::out_of_range for a name that no entity has.
    const size_t source = byName.at(link.source);
    const size_t sink = byName.at(link.sink);
    // linkIndex is the position the link is about to take, recorded before addLink appends it.
    topology.dataLinks.push_back(
        MediaTopology::DataLink{static_cast<uint32_t>(topology.links.size()), entityIds[source],
                                static_cast<uint16_t>(link.sourcePad), entityIds[sink],
                                static_cast<uint16_t>(link.sinkPad)});
    // If the counter last gave 4, this link becomes 0x02000005, and 6 is left unused by the next()
    // below.
    addLink(padIds[source][link.sourcePad], padIds[sink][link.sinkPad],
            MEDIA_LNK_FL_DATA_LINK | link.flags);
    next();  // the sink's back link, which the topology leaves out
  }
  for (size_t i = 0; i < device.entities.size(); ++i) {
    using Interface = EntityDescription::Interface;
    const EntityDescription& entity = device.entities[i];
    // An entity with no interface gets no interface object and no interface link.
    if (entity.interface == Interface::None) continue;
    media_v2_interface interface {};
    interface.id = kInterfaceObject | next();
    if (entity.interface == Interface::Subdevice) {
      interface.intf_type = MEDIA_INTF_T_V4L_SUBDEV;
      // A sub-device's minor is kSubdevMinorBase plus its node number, matching the minor
      // AddMediaDevices gives its /dev node; a video node's minor is its node number.
      interface.devnode = {kVideo4LinuxMajor, kSubdevMinorBase + static_cast<uint32_t>(nodes[i])};
    } else if (entity.interface == Interface::Video) {
      interface.intf_type = MEDIA_INTF_T_V4L_VIDEO;
      interface.devnode = {kVideo4LinuxMajor, static_cast<uint32_t>(nodes[i])};
    } else {
      // Any other interface kind takes its type from the description and keeps a zero devnode.
      interface.intf_type = entity.interfaceType;
    }
    topology.interfaces.push_back(interface);
    // Interface links are enabled and immutable, so ParseFlags and SetupLink never accept a change
    // to them.
    addLink(interface.id, entityIds[i],
            MEDIA_LNK_FL_INTERFACE_LINK | MEDIA_LNK_FL_ENABLED | MEDIA_LNK_FL_IMMUTABLE);
  }
  for (const LinkDescription& link : device.links) {
    if (link.nature != LinkDescription::Nature::Ancillary) continue;
    addLink(entityIds[byName.at(link.source)], entityIds[byName.at(link.sink)],
            MEDIA_LNK_FL_ANCILLARY_LINK | link.flags);
  }
  return topology;
}

void AddMediaDevices(VirtualPlatform& board, const std::vector<MediaDeviceDescription>& devices,
                     const std::set<int>& videoNodesTaken, uint32_t kernelVersion,
                     const std::string& stateFolder) {
  const NodeNumbers numbers = AssignNodes(devices, videoNodesTaken);
  for (size_t d = 0; d < devices.size(); ++d) {
    const MediaDeviceDescription& device = devices[d];
    const std::vector<int>& nodes = numbers.entities[d];
    const std::string parent = DeviceDirectory(device);
    Check(board.AddDirectory(parent), parent);
    // The store name joins driver and bus info, so driver "drv" on "platform:x" gives
    // "media-drv-platform:x-links".
    auto store = std::make_shared<DeviceStateStore>(
        stateFolder, "media-" + device.driver + "-" + device.busInfo + "-links");
    MediaTopology topology = NumberGraph(device, nodes);
    std::shared_ptr<MediaControllerNode> controller;
    if (device.controller) {
      // The controller gets a copy of the topology; the pipeline below takes the original, and a
      // null controller for a device without one.
      controller = std::make_shared<MediaControllerNode>(DeviceInfo(device, kernelVersion),
                                                         topology, device.topologyChanges, store);
      AddMediaNode(board, parent, numbers.media[d], device.model, controller);
    }
    auto pipeline = std::make_shared<MediaPipeline>(device, std::move(topology), controller);
    for (size_t i = 0; i < device.entities.size(); ++i) {
      const EntityDescription& entity = device.entities[i];
      // nodes[i] is -1 for an entity with no interface, and such an entity gets no node here.
      const std::string number = std::to_string(nodes[i]);
      if (entity.interface == EntityDescription::Interface::Subdevice) {
        auto subdev = std::make_shared<SubdevNode>(
            entity, kernelVersion,
            std::make_shared<DeviceStateStore>(
                stateFolder, "subdev-" + device.driver + "-" + device.busInfo + "-" + entity.name));
        // The driver controls are null unless the entity names a module on one of the board's I2C
        // buses.
        subdev->SetDriverControls(DriverControlsOf(board, entity.name));
        pipeline->SetSubdevice(i, subdev);
        AddVideo4LinuxNode(
            board, SubdeviceParent(board, entity.name, parent), "v4l-subdev" + number,
            kSubdevMinorBase + static_cast<unsigned>(nodes[i]), entity.name, {}, std::move(subdev));
      } else if (entity.interface == EntityDescription::Interface::Video) {
        const MediaVideoIdentity identity{device.driver, entity.name, device.busInfo,
                                          kernelVersion};
        // A video entity with a capture description becomes a capture node tied to the pipeline;
        // one without it gets a node built from its identity alone.
        AddVideo4LinuxNode(board, parent, "video" + number, static_cast<unsigned>(nodes[i]),
                           entity.name, {},
                           entity.capture ? CaptureNode(identity, entity, i, pipeline, stateFolder)
                                          : std::make_shared<MediaVideoNode>(identity));
      }
    }
  }
}

}  // namespace ox::virt
