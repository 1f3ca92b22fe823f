// The route file: YAML naming sub-device routes and media links by entity
// name, read against the capture graphs the names must be found in.
//
//   Routes:
//     - device: crossbar                           # an entity with a node
//       links:
//         - {enable: 1, src: "0/0", dst: "3/0"}    # pad/stream, sink end first
//   MediaLinks:
//     - {enable: 1, src: "csidev-4ad40000.csi:1", dst: "crossbar:1"}
//
// Only entries whose "enable" is 1 are used; keys not named here are
// ignored. The reader touches no device: the graphs come as name tables.
#pragma once

#include <orvanesdk/OxRoutes.h>
#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace ox::routes {

// A fault of the file's form: text that is not YAML, a value of the wrong
// type, a number that does not read or does not fit. Its text follows
// "Read YAML file error: ".
class RouteFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest route file read, and the most entries (route items, routes
// and links, counted as walked, so aliases count each time they are met).
constexpr size_t kMostRouteFileBytes = 1 << 20;
constexpr size_t kMostRouteEntries = 4096;

// An entity of a capture graph, as a route file may name it.
struct RouteEntity {
  uint32_t id = 0;
  std::string deviceNode;  // under /dev; "" when the entity has none
};

struct RouteGraph {
  std::string mediaPath;                                  // such as /dev/media0
  std::unordered_map<std::string, RouteEntity> entities;  // by name
};

struct RouteGraphs {
  RouteGraph first;
  // A Raspberry Pi board's second camera receiver.
  std::optional<RouteGraph> second;
  bool isRaspberryPi = false;
};

// The YAML document of a route file's text; throws RouteFileError (or
// YAML::Exception) when it is not one.
YAML::Node ParseRouteText(const std::string& text);

// The text of the route file at `path`, at most kMostRouteFileBytes; throws
// RouteFileError when it cannot be read or is larger.
std::string ReadRouteFileText(const std::string& path);

// Fills `route` (path already set) from the document, checking each entity
// name against `graphs`. False after logging which name is not there or
// has no device node; throws RouteFileError or YAML::Exception for a fault
// of form. `route` is only changed on success.
bool ReadRouteDocument(const YAML::Node& document, const RouteGraphs& graphs, OxRoute& route);

}  // namespace ox::routes
