// routes: load a route file against the board, activate it, or empty every
// routing table again.
#include <orvanesdk/OrvaneSDK.h>

#include <map>
#include <memory>
#include <string>

#include "Cli.h"
#include "Output.h"

namespace oxcam {
namespace {

// The name of the entity with graph id `id` in the graph at `media`.
class EntityNames {
 public:
  // Opens and populates the media graph of `media` once and caches it. A graph that fails to
  // populate is cached as null, so later lookups neither retry nor fail; they fall back to "entity
  // N", e.g. "entity 5" for id 5.
  std::string Of(const std::string& media, int32_t id) {
    auto found = graphs.find(media);
    if (found == graphs.end()) {
      auto graph = std::make_unique<libCamera::MediaDevice>(media);
      if (graph->populate() != 0) graph.reset();
      found = graphs.emplace(media, std::move(graph)).first;
    }
    const libCamera::MediaEntity* entity =
        found->second ? found->second->getEntityById(id) : nullptr;
    return entity ? entity->name : "entity " + std::to_string(id);
  }

 private:
  std::map<std::string, std::unique_ptr<libCamera::MediaDevice>> graphs;
};

// Pad and stream as "pad/stream": pad 1, stream 0 gives "1/0".
std::string End(int32_t pad, int32_t stream) {
  return std::to_string(pad) + "/" + std::to_string(stream);
}

// Writes `key` as a nested object of two integer fields.
template <typename Writer>
void WriteEnd(Writer& writer, const char* key, const char* first, long firstValue,
              const char* second, long secondValue) {
  writer.Key(key);
  writer.StartObject();
  Field(writer, first, firstValue);
  Field(writer, second, secondValue);
  writer.EndObject();
}

// Prints a loaded route as JSON or text. Each route's src pad and stream appear as its sink end
// and the dst pair as its source end, matching the text heading; each link's entities are shown by
// name.
void PrintRoute(const OxRoute& route) {
  // Local, so each media graph is opened at most once per print and released afterwards.
  EntityNames names;
  if (JsonOutput()) {
    JsonDocument json;
    Field(*json, "file", route.path);
    json->Key("routes");
    json->StartArray();
    for (const OxMediaRoute& r : route.routes) {
      json->StartObject();
      Field(*json, "device", r.subdevPath);
      WriteEnd(*json, "sink", "pad", r.srcPad, "stream", r.srcStream);
      WriteEnd(*json, "source", "pad", r.dstPad, "stream", r.dstStream);
      json->EndObject();
    }
    json->EndArray();
    json->Key("links");
    json->StartArray();
    for (const OxMediaLink& link : route.mediaLinks) {
      json->StartObject();
      Field(*json, "media", link.mediaPath);
      Field(*json, "source_entity", names.Of(link.mediaPath, link.srcEntityId));
      WriteEnd(*json, "source", "entity", link.srcEntityId, "pad", link.srcPad);
      Field(*json, "sink_entity", names.Of(link.mediaPath, link.dstEntityId));
      WriteEnd(*json, "sink", "entity", link.dstEntityId, "pad", link.dstPad);
      json->EndObject();
    }
    json->EndArray();
    return;
  }
  // An empty list is marked " none" on its heading line.
  Print("Routes (sink pad/stream -> source pad/stream):%s\n", route.routes.empty() ? " none" : "");
  for (const OxMediaRoute& r : route.routes) {
    Print("  %s: %s -> %s\n", r.subdevPath.c_str(), End(r.srcPad, r.srcStream).c_str(),
          End(r.dstPad, r.dstStream).c_str());
  }
  Print("Links to enable:%s\n", route.mediaLinks.empty() ? " none" : "");
  for (const OxMediaLink& link : route.mediaLinks) {
    Print("  %s: \"%s\":%d -> \"%s\":%d\n", link.mediaPath.c_str(),
          names.Of(link.mediaPath, link.srcEntityId).c_str(), link.srcPad,
          names.Of(link.mediaPath, link.dstEntityId).c_str(), link.dstPad);
  }
}

// A null route from the library is reported as a file that does not fit the board.
std::shared_ptr<OxRoute> Load(const std::string& path) {
  RequireReadableFile(path);
  std::shared_ptr<OxRoute> route = OxLoadRouteYaml(path);
  if (!route) throw CommandError{kFailure, "the routes of " + path + " do not fit this board"};
  return route;
}

void Activate(const std::string& path) {
  const std::shared_ptr<OxRoute> route = Load(path);
  // A route with nothing in it stops here, before the board is touched, with kNothingToDo.
  if (route->routes.empty() && route->mediaLinks.empty())
    throw CommandError{kNothingToDo, path + " enables no route and no link"};
  if (OxActivateYamlRoutes(route) != 0)
    throw CommandError{kFailure, "the routes of " + path + " could not be set"};
  // Printed only once activation has succeeded.
  PrintRoute(*route);
}

void Reset() {
  media_info info;
  {
    // The lookup runs quiet so a missing device shows only oxcam's message. The scope ends before
    // the reset, whose library messages show again.
    const QuietLibrary quiet;
    if (OxGetMediaDevice(info) != 0)
      throw CommandError{kNotFound, "no capture media device found on this board"};
  }
  if (OxResetActiveRoutes() != 0)
    throw CommandError{kFailure, "the routing tables of " + info.path + " could not be emptied"};
  if (JsonOutput()) {
    JsonDocument json;
    Field(*json, "media", info.path);
    // On the Raspberry Pi family the reset call was still made and had to succeed; only the
    // wording differs.
    Field(*json, "reset", std::string(info.family == MEDIA_FAMILY_RPI ? "not needed" : "done"));
  } else {
    Print("%s: %s\n", info.path.c_str(),
          info.family == MEDIA_FAMILY_RPI ? "routes need no reset on Raspberry Pi"
                                          : "every routing table emptied");
  }
}

}  // namespace

void AddRoutesCommands(CLI::App& app) {
  auto* routes = app.add_subcommand(
      "routes", "Set sub-device routes and media links from a YAML route file, or reset them");
  routes->require_subcommand(1);
  // One string serves both load and activate, since only one subcommand of routes runs.
  auto file = std::make_shared<std::string>();
  auto* load = routes->add_subcommand(
      "load", "Read a route file and check its entity names against the board's media graph");
  load->add_option("file", *file, "Route file (YAML)")->required();
  // The route is loaded and printed without activating anything.
  load->callback([file] { PrintRoute(*Load(*file)); });
  auto* activate = routes->add_subcommand(
      "activate", "Set the routing tables, enable the links and set the formats of a route file");
  activate->add_option("file", *file, "Route file (YAML)")->required();
  activate->callback([file] { Activate(*file); });
  auto* reset = routes->add_subcommand(
      "reset", "Empty the routing table of every routing sub-device of the capture graph");
  reset->callback([] { Reset(); });
}

}  // namespace oxcam
