/*
 * Turns a route file into an OxRoute through three functions used in turn. ReadRouteFileText loads
 * at most the size limit, ParseRouteText requires the top level to be a mapping or empty, and
 * ReadRouteDocument walks Routes and MediaLinks against the graphs. Every list goes through
 * Entries, which shares one walked counter across both sections, so the entry limit covers the
 * whole file. Faults of form throw from the helpers. A name missing from a graph is logged and
 * becomes false, and the output route is written only after both sections have been read.
 */
#include "configuration/routes/RouteFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/SplitText.h"
#include "log/OxLogger.h"

namespace ox::routes {
namespace {

// The kernel carries a link's pad indexes in 16 bits: a larger number
// would address another pad.
constexpr long kMostLinkPad = 0xffff;

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// A sequence, or nothing for an absent or empty key.
std::vector<YAML::Node> Entries(const YAML::Node& node, const std::string& what, size_t& walked) {
  std::vector<YAML::Node> entries;
  if (!node.IsDefined() || node.IsNull()) return entries;
  if (!node.IsSequence()) throw RouteFileError(what + " is not a list");
  for (const YAML::Node& entry : node) {
    if (++walked > kMostRouteEntries)
      throw RouteFileError("more than " + std::to_string(kMostRouteEntries) + " entries");
    entries.push_back(entry);
  }
  return entries;
}

// A missing "enable", or one that does not read as an int, throws from yaml-cpp. Any other int,
// such as 0 or 2, leaves the entry out.
bool Enabled(const YAML::Node& entry, const std::string& where) {
  if (!entry.IsMap()) throw RouteFileError(where + " is not a mapping");
  return entry["enable"].as<int>() == 1;
}

std::string TextOf(const YAML::Node& entry, const char* key, const std::string& where) {
  const YAML::Node value = entry[key];
  if (!value.IsDefined()) throw RouteFileError(where + " has no \"" + key + "\"");
  if (!value.IsScalar())
    throw RouteFileError("\"" + std::string(key) + "\" of " + where + " is not text");
  return value.as<std::string>();
}

// A decimal number as the standard conversion reads it: blanks before it
// skipped, text after its digits ignored; it must start with a number and
// fit an int, and as a pad or stream it cannot be negative.
int32_t Number(const std::string& text, long most, const std::string& what) {
  // strtol sets errno only on overflow, so clearing it first keeps an earlier ERANGE from
  // rejecting a good number. For example, " 12abc" reads as 12, "-1" fails the range check, and
  // "x7" is not a number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) throw RouteFileError(what + " " + Quoted(text) + " is not a number");
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    throw RouteFileError(what + " " + Quoted(text) + " does not fit an int");
  if (value < 0 || value > most)
    throw RouteFileError(what + " " + Quoted(text) + " is not between 0 and " +
                         std::to_string(most));
  return static_cast<int32_t>(value);
}

// "first<separator>second": both pieces, the second required.
std::pair<std::string, std::string> Halves(const std::string& text, char separator,
                                           const std::string& what) {
  // Only the first two pieces are used.
  const std::vector<std::string> pieces = ox::common::SplitText(text, separator);
  if (pieces.size() < 2)
    throw RouteFileError(what + " " + Quoted(text) + " lacks \"" + std::string(1, separator) +
                         "\" and what follows it");
  return {pieces[0], pieces[1]};
}

const RouteEntity* Find(const RouteGraph& graph, const std::string& name) {
  const auto found = graph.entities.find(name);
  return found == graph.entities.end() ? nullptr : &found->second;
}

void ReportUnknown(const std::string& name) {
  OX_ERROR_PLAIN("'{}' does not correspond to a valid media entity on this platform.", name);
}

// Routes are resolved against the first graph only. The first device that is unknown or has no
// node stops the read with false, and ReadRouteDocument then drops what was appended.
bool ReadRoutes(const YAML::Node& items, const RouteGraphs& graphs, size_t& walked,
                std::vector<OxMediaRoute>& routes) {
  for (const YAML::Node& item : Entries(items, "Routes", walked)) {
    if (!item.IsMap()) throw RouteFileError("an entry of Routes is not a mapping");
    const std::string device = TextOf(item, "device", "an entry of Routes");
    const RouteEntity* entity = Find(graphs.first, device);
    if (!entity) {
      ReportUnknown(device);
      return false;
    }
    if (entity->deviceNode.empty()) {
      OX_ERROR("Failed to retrieve the device path.");
      return false;
    }
    const std::string where = "a route of " + Quoted(device);
    for (const YAML::Node& link : Entries(item["links"], "links of " + Quoted(device), walked)) {
      if (!Enabled(link, where)) continue;
      // The "src" text fills the route's src fields and "dst" its dst fields: "0/0" to "3/0" gives
      // srcPad 0, srcStream 0, dstPad 3 and dstStream 0.
      const auto [sinkPad, sinkStream] = Halves(TextOf(link, "src", where), '/', "src");
      const auto [sourcePad, sourceStream] = Halves(TextOf(link, "dst", where), '/', "dst");
      OxMediaRoute route;
      route.subdevPath = "/dev/" + entity->deviceNode;
      route.srcPad = Number(sinkPad, INT_MAX, "pad");
      route.srcStream = Number(sinkStream, INT_MAX, "stream");
      route.dstPad = Number(sourcePad, INT_MAX, "pad");
      route.dstStream = Number(sourceStream, INT_MAX, "stream");
      routes.push_back(route);
    }
  }
  return true;
}

// One link entry: the two ends' names and pads.
struct LinkEnds {
  std::string source;
  std::string sourcePad;
  std::string sink;
  std::string sinkPad;
};

// Entity ids are narrowed from uint32_t to int32_t as they stand. Pads are capped at 0xffff, so
// "crossbar:65536" throws.
OxMediaLink LinkIn(const RouteGraph& graph, const RouteEntity& source, const RouteEntity& sink,
                   const LinkEnds& ends) {
  OxMediaLink link;
  link.mediaPath = graph.mediaPath;
  link.srcEntityId = static_cast<int32_t>(source.id);
  link.srcPad = Number(ends.sourcePad, kMostLinkPad, "pad");
  link.dstEntityId = static_cast<int32_t>(sink.id);
  link.dstPad = Number(ends.sinkPad, kMostLinkPad, "pad");
  return link;
}

// Both names must be in the first graph. When neither is, only the source name is reported.
bool ReadLinks(const YAML::Node& entries, const RouteGraphs& graphs, size_t& walked,
               std::vector<OxMediaLink>& links) {
  const char* where = "an entry of MediaLinks";
  for (const YAML::Node& entry : Entries(entries, "MediaLinks", walked)) {
    if (!Enabled(entry, where)) continue;
    LinkEnds ends;
    std::tie(ends.source, ends.sourcePad) = Halves(TextOf(entry, "src", where), ':', "src");
    std::tie(ends.sink, ends.sinkPad) = Halves(TextOf(entry, "dst", where), ':', "dst");
    const RouteEntity* source = Find(graphs.first, ends.source);
    const RouteEntity* sink = Find(graphs.first, ends.sink);
    if (!source || !sink) {
      ReportUnknown(source ? ends.sink : ends.source);
      return false;
    }
    // The first graph's link always comes first, so on a board with two receivers a link found in
    // both graphs is listed twice: first graph, then second.
    links.push_back(LinkIn(graphs.first, *source, *sink, ends));
    if (!graphs.isRaspberryPi || !graphs.second) continue;
    // The other receiver's graph names its own sensor: a link between
    // entities it lacks is only the first graph's.
    const RouteEntity* secondSource = Find(*graphs.second, ends.source);
    const RouteEntity* secondSink = Find(*graphs.second, ends.sink);
    if (secondSource && secondSink) {
      links.push_back(LinkIn(*graphs.second, *secondSource, *secondSink, ends));
    } else {
      OX_DEBUG("{}:{} -> {}:{} is not a link of {}", ends.source, ends.sourcePad, ends.sink,
               ends.sinkPad, graphs.second->mediaPath);
    }
  }
  return true;
}

}  // namespace

// Empty text loads as a null document and is accepted, which yields no routes and no links. A lone
// scalar or a list throws.
YAML::Node ParseRouteText(const std::string& text) {
  YAML::Node document = YAML::Load(text);
  if (document.IsDefined() && !document.IsNull() && !document.IsMap())
    throw RouteFileError("the file is not a mapping of Routes and MediaLinks");
  return document;
}

std::string ReadRouteFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw RouteFileError("cannot open " + path);
  // The buffer is one byte over the limit, so a file of exactly 1048576 bytes reads whole and
  // passes. A longer file fills all 1048577 bytes and is rejected without reading the rest of it.
  std::string text(kMostRouteFileBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reaching the end early sets eof and fail but not bad, so only a real read error throws here.
  // gcount then gives how many bytes arrived.
  if (file.bad()) throw RouteFileError("cannot read " + path);
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.size() > kMostRouteFileBytes)
    throw RouteFileError(path + " is larger than " + std::to_string(kMostRouteFileBytes) +
                         " bytes");
  return text;
}

bool ReadRouteDocument(const YAML::Node& document, const RouteGraphs& graphs, OxRoute& route) {
  size_t walked = 0;
  std::vector<OxMediaRoute> routes;
  const YAML::Node items = document.IsMap() ? document["Routes"] : YAML::Node();
  // On a Raspberry Pi board Routes is never read, so its names go unchecked. The warning appears
  // only when the section has entries.
  if (graphs.isRaspberryPi) {
    if (items.IsDefined() && items.size() > 0)
      OX_WARN(
          "On Raspberry Pi, route setting is not needed. The route setting function will be "
          "skipped.");
  } else if (!ReadRoutes(items, graphs, walked, routes)) {
    return false;
  }
  std::vector<OxMediaLink> links;
  const YAML::Node linkEntries = document.IsMap() ? document["MediaLinks"] : YAML::Node();
  if (!ReadLinks(linkEntries, graphs, walked, links)) return false;
  if (graphs.isRaspberryPi && !graphs.second && !links.empty())
    OX_INFO("No second camera receiver on this board: the media links are set on {} only.",
            graphs.first.mediaPath);
  // Moved in only here, so a false return or a throw leaves `route` as it was.
  route.routes = std::move(routes);
  route.mediaLinks = std::move(links);
  return true;
}

}  // namespace ox::routes
