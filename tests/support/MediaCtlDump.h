// Prints a media device's graph the way `media-ctl -p` (v4l-utils) does,
// from the kernel's requests alone (device information, topology, and the
// sub-devices' active formats and crop rectangles), through any platform:
// on the virtual board, or on a real kernel. Two dumps compared tell
// whether a simulated graph is the driver's. The version lines are left
// out: they name the kernel that ran, not the graph.
#pragma once

#include <fcntl.h>
#include <linux/media-bus-format.h>
#include <linux/media.h>
#include <linux/v4l2-subdev.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/SubdevApi.h"

namespace media_ctl_dump {

// Builds one map entry from a media-bus code's suffix, e.g. OX_DUMP_CODE(FIXED) gives
// {MEDIA_BUS_FMT_FIXED, "FIXED"}; it is undefined right after CodeName so it stays local to this
// header.
#define OX_DUMP_CODE(name) \
  { MEDIA_BUS_FMT_##name, #name }

// Only the listed codes have names; any other code prints as "unknown" rather than failing the
// dump.
inline std::string CodeName(uint32_t code) {
  static const std::map<uint32_t, const char*> kNames = {
      OX_DUMP_CODE(FIXED),        OX_DUMP_CODE(RGB888_1X24), OX_DUMP_CODE(BGR888_1X24),
      OX_DUMP_CODE(UYVY8_1X16),   OX_DUMP_CODE(YUYV8_1X16),  OX_DUMP_CODE(UYVY8_2X8),
      OX_DUMP_CODE(YUYV8_2X8),    OX_DUMP_CODE(SBGGR8_1X8),  OX_DUMP_CODE(SGBRG8_1X8),
      OX_DUMP_CODE(SGRBG8_1X8),   OX_DUMP_CODE(SRGGB8_1X8),  OX_DUMP_CODE(SRGGB10_1X10),
      OX_DUMP_CODE(SRGGB12_1X12), OX_DUMP_CODE(YUV8_1X24),   OX_DUMP_CODE(JPEG_1X8)};
  const auto found = kNames.find(code);
  return found == kNames.end() ? "unknown" : found->second;
}

#undef OX_DUMP_CODE

// Same fallback as CodeName: a value missing from the table prints as "unknown".
inline const char* Named(const std::map<uint32_t, const char*>& names, uint32_t value) {
  const auto found = names.find(value);
  return found == names.end() ? "unknown" : found->second;
}

// The attribute lets the compiler check each call's arguments against its format string.
inline std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Printf(const char* format, ...) {
  // vsnprintf cuts the result to 511 characters plus the terminator, which bounds every single
  // formatted piece of the dump.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Each Dump reads the whole topology into the four vectors once, then formats every entity from
// them; pads, links and interfaces are looked up there by id, and only sub-device formats need
// further requests on their own nodes.
class Dumper {
 public:
  explicit Dumper(ox::platform::Platform& platform) : platform(platform) {}

  // The dump of the media node `path`, or "" when it cannot be read.
  std::string Dump(const std::string& path) {
    // The media node is closed before any text is built, as everything needed afterwards is
    // already copied into the vectors.
    const int fd = platform.Open(path, O_RDWR);
    if (fd < 0) return "";
    media_device_info info{};
    // The topology is asked for only when the device information request succeeded; either failing
    // makes the whole dump "".
    const bool read = platform.Ioctl(fd, MEDIA_IOC_DEVICE_INFO, &info) == 0 && ReadTopology(fd);
    platform.Close(fd);
    if (!read) return "";
    std::string out = "Media device information\n------------------------\n";
    out += Printf("driver          %s\nmodel           %s\nserial          %s\n", info.driver,
                  info.model, info.serial);
    out += Printf("bus info        %s\nhw revision     0x%x\n\nDevice topology\n", info.bus_info,
                  info.hw_revision);
    // Entities print in increasing id order, and the same sorted list is what LinksOf uses to
    // order links by source entity.
    std::vector<media_v2_entity> sorted = entities;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    for (const media_v2_entity& entity : sorted) out += Entity(entity, sorted);
    return out;
  }

 private:
  // Two calls: the first, with null array pointers, only returns the counts; the vectors are then
  // sized to them (say 3 entities, 5 pads) and the second call fills them.
  bool ReadTopology(int fd) {
    media_v2_topology topology{};
    if (platform.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology) != 0) return false;
    entities.resize(topology.num_entities);
    interfaces.resize(topology.num_interfaces);
    pads.resize(topology.num_pads);
    links.resize(topology.num_links);
    topology.ptr_entities = reinterpret_cast<uintptr_t>(entities.data());
    topology.ptr_interfaces = reinterpret_cast<uintptr_t>(interfaces.data());
    topology.ptr_pads = reinterpret_cast<uintptr_t>(pads.data());
    topology.ptr_links = reinterpret_cast<uintptr_t>(links.data());
    return platform.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology) == 0;
  }

  // An interface link has the interface as source and the entity as sink; the first match wins,
  // and null means the entity has no device node.
  const media_v2_interface* InterfaceOf(uint32_t entity) const {
    for (const media_v2_link& link : links) {
      if ((link.flags & MEDIA_LNK_FL_LINK_TYPE) != MEDIA_LNK_FL_INTERFACE_LINK ||
          link.sink_id != entity)
        continue;
      for (const media_v2_interface& interface : interfaces) {
        if (interface.id == link.source_id) return &interface;
      }
    }
    return nullptr;
  }

  const media_v2_pad* Pad(uint32_t id) const {
    for (const media_v2_pad& pad : pads) {
      if (pad.id == id) return &pad;
    }
    return nullptr;
  }

  std::string EntityName(uint32_t id) const {
    for (const media_v2_entity& entity : entities) {
      if (entity.id == id) return entity.name;
    }
    return "";
  }

  // The node's path, as the kernel's uevent names it.
  std::string DeviceNode(const media_v2_interface& interface) {
    const auto uevent =
        platform.ReadFile("/sys/dev/char/" + std::to_string(interface.devnode.major) + ":" +
                          std::to_string(interface.devnode.minor) + "/uevent");
    if (!uevent) return "";
    const size_t name = uevent->find("DEVNAME=");
    if (name == std::string::npos) return "";
    return "/dev/" + uevent->substr(name + 8, uevent->find('\n', name) - name - 8);
  }

  // The entity's data links as libmediactl orders them: by the source
  // entity's id, then in the order the kernel lists them.
  std::vector<media_v2_link> LinksOf(uint32_t entity,
                                     const std::vector<media_v2_entity>& sorted) const {
    std::vector<media_v2_link> result;
    // The outer loop over sorted entities sets the grouping by source; the inner loop keeps the
    // kernel's order within each group, and each link is added at most once.
    for (const media_v2_entity& source : sorted) {
      for (const media_v2_link& link : links) {
        if ((link.flags & MEDIA_LNK_FL_LINK_TYPE) != MEDIA_LNK_FL_DATA_LINK) continue;
        const media_v2_pad* from = Pad(link.source_id);
        const media_v2_pad* to = Pad(link.sink_id);
        // Links whose pads are not found are dropped here, so the callers can dereference both
        // pads of every returned link.
        if (!from || !to || from->entity_id != source.id) continue;
        if (from->entity_id == entity || to->entity_id == entity) result.push_back(link);
      }
    }
    return result;
  }

  // Opens the sub-device node once per pad; "" when the node does not open or has no active
  // format, and selection targets the driver refuses are simply left out.
  std::string Format(const std::string& node, uint32_t pad) {
    const int fd = platform.Open(node, O_RDWR);
    if (fd < 0) return "";
    ox::uapi::SubdevFormat format{};
    format.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    format.pad = pad;
    std::string out;
    if (platform.Ioctl(fd, VIDIOC_SUBDEV_G_FMT, &format) == 0) {
      static const std::map<uint32_t, const char*> kFields = {
          {V4L2_FIELD_NONE, "none"}, {V4L2_FIELD_INTERLACED, "interlaced"}};
      static const std::map<uint32_t, const char*> kColorspaces = {
          {V4L2_COLORSPACE_SRGB, "srgb"},
          {V4L2_COLORSPACE_REC709, "rec709"},
          {V4L2_COLORSPACE_RAW, "raw"},
          {V4L2_COLORSPACE_SMPTE170M, "smpte170m"}};
      const v4l2_mbus_framefmt& f = format.format;
      out = Printf("\t\t[fmt:%s/%ux%u", CodeName(f.code).c_str(), f.width, f.height);
      // A field or colorspace of zero is left out of the line rather than printed.
      if (f.field) out += Printf(" field:%s", Named(kFields, f.field));
      if (f.colorspace) out += Printf(" colorspace:%s", Named(kColorspaces, f.colorspace));
      const std::pair<uint32_t, const char*> targets[] = {
          {V4L2_SEL_TGT_CROP_BOUNDS, "crop.bounds"},
          {V4L2_SEL_TGT_CROP, "crop"},
          {V4L2_SEL_TGT_COMPOSE_BOUNDS, "compose.bounds"},
          {V4L2_SEL_TGT_COMPOSE, "compose"}};
      for (const auto& [target, name] : targets) {
        ox::uapi::SubdevSelection selection{};
        selection.which = V4L2_SUBDEV_FORMAT_ACTIVE;
        selection.pad = pad;
        selection.target = target;
        if (platform.Ioctl(fd, VIDIOC_SUBDEV_G_SELECTION, &selection) != 0) continue;
        const v4l2_rect& r = selection.r;
        // Each rectangle goes on its own line inside the bracket, which closes after the last one.
        out += Printf("\n\t\t %s:(%d,%d)/%ux%u", name, r.left, r.top, r.width, r.height);
      }
      out += "]\n";
    }
    platform.Close(fd);
    return out;
  }

  std::string Entity(const media_v2_entity& entity, const std::vector<media_v2_entity>& sorted) {
    const media_v2_interface* interface = InterfaceOf(entity.id);
    const bool subdev = interface && interface->intf_type == MEDIA_INTF_T_V4L_SUBDEV;
    // The entity type of the older enumeration request, as the core maps
    // functions outside the old ranges.
    uint32_t type = entity.function;
    // A function outside the older range becomes the generic unknown sub-device type for
    // sub-devices, or OLD_BASE|0xffff otherwise, which prints as Node with subtype Unknown.
    if (type < MEDIA_ENT_F_OLD_BASE || type > MEDIA_ENT_F_TUNER) {
      if (subdev)
        type = MEDIA_ENT_F_V4L2_SUBDEV_UNKNOWN;
      else if (type != MEDIA_ENT_F_IO_V4L)
        type = MEDIA_ENT_F_OLD_BASE | 0xffff;
    }
    static const char* const kNodeTypes[] = {"Unknown", "V4L", "FB", "ALSA", "DVB"};
    static const char* const kSubdevTypes[] = {"Unknown", "Sensor",  "Flash",
                                               "Lens",    "Decoder", "Tuner"};
    // The high bits pick the kind and the low 16 bits index the names, e.g. MEDIA_ENT_F_IO_V4L
    // gives "Node" "V4L" and MEDIA_ENT_F_CAM_SENSOR gives "V4L2 subdev" "Sensor".
    const uint32_t subtype = type & 0xffff;
    const bool node = (type & 0xff0000) == MEDIA_ENT_F_OLD_BASE;
    const char* typeName = node                                               ? "Node"
                           : (type & 0xff0000) == MEDIA_ENT_F_OLD_SUBDEV_BASE ? "V4L2 subdev"
                                                                              : "Unknown";
    // Subtypes past the end of either table print as Unknown.
    const char* subtypeName = node ? (subtype < 5 ? kNodeTypes[subtype] : kNodeTypes[0])
                                   : (subtype < 6 ? kSubdevTypes[subtype] : kSubdevTypes[0]);

    std::vector<const media_v2_pad*> own;
    for (const media_v2_pad& pad : pads) {
      if (pad.entity_id == entity.id) own.push_back(&pad);
    }
    // Pads print by their index within the entity, not in the kernel's pad order.
    std::sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->index < b->index; });
    const std::vector<media_v2_link> entityLinks = LinksOf(entity.id, sorted);
    const std::string head = Printf("- entity %u: ", entity.id);
    // The indent is as wide as "- entity N: ", so the following lines line up under the name.
    const std::string indent(head.size(), ' ');
    // The plural "s" appears only for counts above one, e.g. one pad and two links print as "(1
    // pad, 2 links)".
    std::string out = head + Printf("%s (%zu pad%s, %zu link%s)\n", entity.name, own.size(),
                                    own.size() > 1 ? "s" : "", entityLinks.size(),
                                    entityLinks.size() > 1 ? "s" : "");
    out += indent + Printf("type %s subtype %s flags %x\n", typeName, subtypeName, entity.flags);
    const std::string path = interface ? DeviceNode(*interface) : "";
    if (!path.empty()) out += indent + "device node name " + path + "\n";
    for (const media_v2_pad* pad : own) {
      out += Printf("\tpad%u: %s\n", pad->index,
                    (pad->flags & MEDIA_PAD_FL_SINK)     ? "Sink"
                    : (pad->flags & MEDIA_PAD_FL_SOURCE) ? "Source"
                                                         : "Unknown");
      // Formats are asked for only on sub-devices whose node path was found.
      if (subdev && !path.empty()) out += Format(path, pad->index);
      for (const media_v2_link& link : entityLinks) {
        const media_v2_pad* from = Pad(link.source_id);
        const media_v2_pad* to = Pad(link.sink_id);
        if (from->id == pad->id) {
          // "->" marks a link leaving this pad, "<-" one arriving; links of the entity's other
          // pads are skipped.
          out += Printf("\t\t-> \"%s\":%u [", EntityName(to->entity_id).c_str(), to->index);
        } else if (to->id == pad->id) {
          out += Printf("\t\t<- \"%s\":%u [", EntityName(from->entity_id).c_str(), from->index);
        } else {
          continue;
        }
        std::string flags;
        const std::pair<uint32_t, const char*> names[] = {{MEDIA_LNK_FL_ENABLED, "ENABLED"},
                                                          {MEDIA_LNK_FL_IMMUTABLE, "IMMUTABLE"},
                                                          {MEDIA_LNK_FL_DYNAMIC, "DYNAMIC"}};
        for (const auto& [flag, name] : names) {
          // Flags are comma-separated in the order ENABLED, IMMUTABLE, DYNAMIC; a link with none
          // prints "[]".
          if (link.flags & flag) flags += (flags.empty() ? "" : ",") + std::string(name);
        }
        out += flags + "]\n";
      }
    }
    // A blank line separates each entity from the next.
    return out + "\n";
  }

  // Held by reference, so the platform must outlive the dumper.
  ox::platform::Platform& platform;
  std::vector<media_v2_entity> entities;
  std::vector<media_v2_interface> interfaces;
  std::vector<media_v2_pad> pads;
  std::vector<media_v2_link> links;
};

}  // namespace media_ctl_dump
