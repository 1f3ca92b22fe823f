// The media graph as text, JSON and Graphviz DOT.
#include <linux/media.h>

#include <sstream>
#include <string>
#include <vector>

#include "MediaGraph.h"
#include "MediaNames.h"
#include "Output.h"

namespace oxcam {
namespace {

using libCamera::MediaEntity;
using libCamera::MediaLink;
using libCamera::MediaPad;

// The names come in the fixed order sink, source, must_connect. Text output capitalises them and
// JSON lists them as they are.
std::vector<std::string> PadFlagNames(uint32_t flags) {
  std::vector<std::string> names;
  if (flags & MEDIA_PAD_FL_SINK) names.push_back("sink");
  if (flags & MEDIA_PAD_FL_SOURCE) names.push_back("source");
  if (flags & MEDIA_PAD_FL_MUST_CONNECT) names.push_back("must_connect");
  return names;
}

std::string LinkFlagText(uint32_t flags) {
  std::string text;
  // Joins the names with commas, so ENABLED and DYNAMIC give "ENABLED,DYNAMIC", and no flags give
  // "".
  const auto add = [&](const char* name) { text += (text.empty() ? "" : ",") + std::string(name); };
  if (flags & MEDIA_LNK_FL_ENABLED) add("ENABLED");
  if (flags & MEDIA_LNK_FL_IMMUTABLE) add("IMMUTABLE");
  if (flags & MEDIA_LNK_FL_DYNAMIC) add("DYNAMIC");
  return text;
}

// The data links of an entity, in and out, each once.
size_t LinkCount(const MediaEntity& entity) {
  size_t count = 0;
  // Each pad lists its own links, so a link between two entities counts once for the entity at
  // each end.
  for (const MediaPad* pad : entity.pads) count += pad->links.size();
  return count;
}

// As media-ctl counts: "0 pad", "1 link", "2 links".
std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count > 1 ? "s" : "");
}

std::string FormatText(const v4l2_mbus_framefmt& format) {
  // A colorspace of 0 is left out of the text, while JSON names it in every case.
  return "[fmt:" + BusCodeName(format.code) + "/" + std::to_string(format.width) + "x" +
         std::to_string(format.height) + " field:" + FieldName(format.field) +
         (format.colorspace ? " colorspace:" + ColorspaceName(format.colorspace) : "") + "]";
}

}  // namespace

// Prints the header, then each entity with its pads, formats and links, in the order the model
// lists them.
void PrintMediaText(const MediaGraph& graph) {
  const libCamera::MediaDevice& device = graph.device;
  Print("Media device information\n------------------------\n");
  Print("driver          %s\n", device.driver.c_str());
  Print("model           %s\n", device.model.c_str());
  Print("hw revision     0x%x\n", device.hwRevision);
  Print("driver version  %s\n", MediaVersion(device.version).c_str());
  Print("device          %s\n\nDevice topology\n", device.deviceNode.c_str());
  for (const MediaEntity* entity : device.entities) {
    // The blank indent is as wide as the head, so the lines about the entity start under its name.
    const std::string head = "- entity " + std::to_string(entity->id) + ": ";
    const std::string indent(head.size(), ' ');
    Print("%s%s (%s, %s)\n", head.c_str(), entity->name.c_str(),
          Plural(entity->pads.size(), "pad").c_str(), Plural(LinkCount(*entity), "link").c_str());
    Print("%stype %s function %s\n", indent.c_str(),
          libCamera::mediaEntityTypeToString(entity->type).c_str(),
          EntityFunctionName(entity->function).c_str());
    if (!entity->deviceNode.empty()) {
      Print("%sdevice node name %s\n", indent.c_str(), DeviceNodePath(*entity).c_str());
    }
    for (const MediaEntity* ancillary : entity->ancillaryEntities) {
      Print("%sancillary \"%s\"\n", indent.c_str(), ancillary->name.c_str());
    }
    // Only sub-devices whose routing was read have an entry; the others print no routing section.
    if (const auto routes = graph.routes.find(entity->id); routes != graph.routes.end()) {
      Print("\trouting:\n");
      for (const v4l2_subdev_route& route : routes->second) {
        // Each route is shown as sink pad/stream -> source pad/stream, with ACTIVE or an empty
        // bracket.
        Print("\t\t%u/%u -> %u/%u [%s]\n", route.sink_pad, route.sink_stream, route.source_pad,
              route.source_stream, route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE ? "ACTIVE" : "");
      }
    }
    for (const MediaPad* pad : entity->pads) {
      std::string flags;
      for (const std::string& name : PadFlagNames(pad->flags)) {
        // must_connect is renamed first, then the first letter is raised, so "sink" becomes
        // "Sink".
        std::string shown = name == "must_connect" ? "Must Connect" : name;
        shown[0] = static_cast<char>(std::toupper(shown[0]));
        flags += (flags.empty() ? "" : ", ") + shown;
      }
      Print("\tpad%u: %s\n", pad->index, flags.c_str());
      if (const auto format = graph.Format(*pad)) Print("\t\t%s\n", FormatText(*format).c_str());
      for (const MediaLink* link : pad->links) {
        // A pad sees its link from either end. When the pad is the source, the line points -> to
        // the sink; otherwise it points <- from the source.
        const bool outgoing = link->source == pad;
        const MediaPad* far = outgoing ? link->sink : link->source;
        Print("\t\t%s \"%s\":%u [%s]\n", outgoing ? "->" : "<-", far->entity->name.c_str(),
              far->index, LinkFlagText(link->flags).c_str());
      }
    }
    Print("\n");
  }
}

void PrintMediaJson(const MediaGraph& graph) {
  const libCamera::MediaDevice& device = graph.device;
  JsonDocument json;
  Field(*json, "device", device.deviceNode);
  Field(*json, "driver", device.driver);
  Field(*json, "model", device.model);
  Field(*json, "media_version", MediaVersion(device.version));
  Field(*json, "hw_revision", static_cast<long>(device.hwRevision));
  // The entities array mirrors the text output, with each flag given as a boolean or a list rather
  // than as text.
  json->Key("entities");
  json->StartArray();
  for (const MediaEntity* entity : device.entities) {
    json->StartObject();
    Field(*json, "id", static_cast<long>(entity->id));
    Field(*json, "name", entity->name);
    Field(*json, "function", EntityFunctionName(entity->function));
    Field(*json, "type", libCamera::mediaEntityTypeToString(entity->type));
    json->Key("device_node");
    // An entity without a device node gets null, not an empty string.
    if (entity->deviceNode.empty()) {
      json->Null();
    } else {
      json->String(DeviceNodePath(*entity).c_str());
    }
    json->Key("ancillary_entities");
    json->StartArray();
    for (const MediaEntity* ancillary : entity->ancillaryEntities) {
      json->String(ancillary->name.c_str());
    }
    json->EndArray();
    json->Key("routes");
    // routes is null when no routing table was read, and an array, possibly empty, when one was.
    if (const auto routes = graph.routes.find(entity->id); routes != graph.routes.end()) {
      json->StartArray();
      for (const v4l2_subdev_route& route : routes->second) {
        json->StartObject();
        Field(*json, "sink_pad", static_cast<long>(route.sink_pad));
        Field(*json, "sink_stream", static_cast<long>(route.sink_stream));
        Field(*json, "source_pad", static_cast<long>(route.source_pad));
        Field(*json, "source_stream", static_cast<long>(route.source_stream));
        json->Key("active");
        json->Bool(route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE);
        json->EndObject();
      }
      json->EndArray();
    } else {
      json->Null();
    }
    json->Key("pads");
    json->StartArray();
    for (const MediaPad* pad : entity->pads) {
      json->StartObject();
      Field(*json, "index", static_cast<long>(pad->index));
      Field(*json, "id", static_cast<long>(pad->id));
      json->Key("flags");
      json->StartArray();
      for (const std::string& name : PadFlagNames(pad->flags)) json->String(name.c_str());
      json->EndArray();
      json->Key("format");
      // format is null for every pad without a recorded format, which includes all pads of
      // entities that are not sub-devices.
      if (const auto format = graph.Format(*pad)) {
        json->StartObject();
        Field(*json, "code", BusCodeName(format->code));
        Field(*json, "width", static_cast<long>(format->width));
        Field(*json, "height", static_cast<long>(format->height));
        Field(*json, "field", FieldName(format->field));
        Field(*json, "colorspace", ColorspaceName(format->colorspace));
        json->EndObject();
      } else {
        json->Null();
      }
      json->Key("links");
      json->StartArray();
      for (const MediaLink* link : pad->links) {
        json->StartObject();
        Field(*json, "id", static_cast<long>(link->id));
        // Writes the source end, then the sink end, each as its entity name and pad index.
        for (const auto& [key, end] :
             {std::make_pair("source", link->source), std::make_pair("sink", link->sink)}) {
          json->Key(key);
          json->StartObject();
          Field(*json, "entity", end->entity->name);
          Field(*json, "pad", static_cast<long>(end->index));
          json->EndObject();
        }
        json->Key("enabled");
        // The masked flag converts to true when the bit is set.
        json->Bool(link->flags & MEDIA_LNK_FL_ENABLED);
        json->Key("immutable");
        json->Bool(link->flags & MEDIA_LNK_FL_IMMUTABLE);
        json->Key("dynamic");
        json->Bool(link->flags & MEDIA_LNK_FL_DYNAMIC);
        json->EndObject();
      }
      json->EndArray();
      json->EndObject();
    }
    json->EndArray();
    json->EndObject();
  }
  json->EndArray();
}

namespace {

// Text inside a record label of DOT: its field separators and quotes
// escaped.
std::string DotLabel(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    // A backslash goes before each of { } | < > " and \, the characters that break a record label,
    // so "a|b" becomes "a\|b".
    if (std::string("{}|<>\"\\").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string PadPorts(const MediaEntity& entity, uint32_t direction) {
  std::string ports;
  for (const MediaPad* pad : entity.pads) {
    // Only pads carrying the direction flag become ports, each written as <portN> N and joined by
    // " | ". Sink pads 0 and 1 give "<port0> 0 | <port1> 1", and no such pads give an empty group.
    if (!(pad->flags & direction)) continue;
    ports += (ports.empty() ? "" : " | ") + std::string("<port") + std::to_string(pad->index) +
             "> " + std::to_string(pad->index);
  }
  return ports;
}

}  // namespace

std::string MediaDot(const MediaGraph& graph) {
  std::ostringstream dot;
  // Lays the graph out top to bottom with rounded record nodes, filled white unless an entity's
  // colour overrides it.
  dot << "digraph media {\n\trankdir=TB\n\tnode [shape=Mrecord, style=filled, fillcolor=white]\n";
  for (const MediaEntity* entity : graph.device.entities) {
    std::string middle = DotLabel(entity->name);
    // "\\n" in the source writes a backslash and an n, which DOT turns into a line break inside
    // the label.
    if (!entity->deviceNode.empty()) middle += "\\n" + DotLabel(DeviceNodePath(*entity));
    // Sub-devices are green, video devices yellow and every other entity white.
    const char* colour = entity->type == MediaEntity::Type::V4L2Subdevice     ? "green"
                         : entity->type == MediaEntity::Type::V4L2VideoDevice ? "yellow"
                                                                              : "white";
    // Each node is a record of three stacked parts: the sink ports, the name with its device node,
    // and the source ports. This lets edges attach to a named port.
    dot << "\tn" << entity->id << " [label=\"{{" << PadPorts(*entity, MEDIA_PAD_FL_SINK) << "} | "
        << middle << " | {" << PadPorts(*entity, MEDIA_PAD_FL_SOURCE)
        << "}}\", fillcolor=" << colour << "]\n";
  }
  // Edges are written in a second pass, after every node has been written.
  for (const MediaEntity* entity : graph.device.entities) {
    for (const MediaPad* pad : entity->pads) {
      for (const MediaLink* link : pad->links) {
        if (link->source != pad) continue;  // each link once, from its source
        // Edges join ports by pad index, matching the port names PadPorts gave each node.
        dot << "\tn" << link->source->entity->id << ":port" << link->source->index << " -> n"
            << link->sink->entity->id << ":port" << link->sink->index;
        // Immutable links are bold whether enabled or not. Mutable disabled links are dashed, and
        // enabled mutable links are plain.
        if (link->flags & MEDIA_LNK_FL_IMMUTABLE) {
          dot << " [style=bold]";
        } else if (!(link->flags & MEDIA_LNK_FL_ENABLED)) {
          dot << " [style=dashed]";
        }
        dot << "\n";
      }
    }
    for (const MediaEntity* ancillary : entity->ancillaryEntities) {
      // An ancillary entity hangs off its entity by a dotted edge without an arrowhead.
      dot << "\tn" << entity->id << " -> n" << ancillary->id << " [style=dotted, arrowhead=none]\n";
    }
  }
  dot << "}\n";
  return dot.str();
}

}  // namespace oxcam
