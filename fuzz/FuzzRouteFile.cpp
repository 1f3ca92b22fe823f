/*
 * Reads fuzz text as a route file against two fixed capture graphs and checks the reader's
 * promises. Graphs builds an i.MX 95-style first graph and, for the second pass, flags a Raspberry
 * Pi and adds a second media device; Known tells whether a sub-device path names a node of the
 * first graph. Each pass reads into a fresh OxRoute, so a refusal is checked against an untouched
 * route.
 */
#include <climits>

#include "FuzzParsers.h"
#include "configuration/routes/RouteFile.h"
#include "log/OxLogger.h"

namespace fuzz {
namespace {

// The i.MX 95 template's names that route files use, and a lens without a
// node; the second graph is a Raspberry Pi board's other receiver.
ox::routes::RouteGraphs Graphs(bool raspberryPi) {
  ox::routes::RouteGraphs graphs;
  graphs.first.mediaPath = "/dev/media0";
  graphs.first.entities = {{"crossbar", {4, "v4l-subdev3"}},
                           {"csidev-4ad40000.csi", {90, "v4l-subdev13"}},
                           {"mxc_isi.0", {20, "v4l-subdev4"}},
                           {"csi2", {2, "v4l-subdev1"}},
                           {"lens", {7, ""}}};
  if (raspberryPi) {
    graphs.isRaspberryPi = true;
    graphs.second = ox::routes::RouteGraph{"/dev/media1", {{"csi2", {3, "v4l-subdev5"}}}};
  }
  return graphs;
}

bool Known(const ox::routes::RouteGraph& graph, const std::string& node) {
  for (const auto& [name, entity] : graph.entities) {
    // Paths compare as "/dev/" plus the node: v4l-subdev3 matches "/dev/v4l-subdev3".
    if (!entity.deviceNode.empty() && "/dev/" + entity.deviceNode == node) return true;
  }
  return false;
}

}  // namespace

void ReadRouteFile(ox::ByteSpan bytes) {
  // A run makes millions of refusals, each logged.
  static const bool quiet = (OxLogger::SetLogLevel(OX_LOG_LEVEL_OFF), true);
  (void)quiet;
  const std::string text = AsText(bytes);
  for (const bool raspberryPi : {false, true}) {
    const ox::routes::RouteGraphs graphs = Graphs(raspberryPi);
    OxRoute route;
    route.path = "fuzz.yaml";
    bool read = false;
    try {
      read = ox::routes::ReadRouteDocument(ox::routes::ParseRouteText(text), graphs, route);
    } catch (const ox::routes::RouteFileError& error) {
      // A route-file error always carries text; YAML syntax errors pass without a text check.
      Require(*error.what() != '\0');
    } catch (const YAML::Exception&) {
    }
    // After any exception `read` is still false, so thrown and returned refusals are checked
    // alike.
    if (!read) {
      // A refusal changes nothing.
      Require(route.routes.empty() && route.mediaLinks.empty());
      continue;
    }
    // Routes and links together stay within twice kMostRouteEntries.
    Require(route.routes.size() + route.mediaLinks.size() <= ox::routes::kMostRouteEntries * 2);
    Require(!raspberryPi || route.routes.empty());
    for (const OxMediaRoute& r : route.routes) {
      // Every route names a sub-device path of the first graph, never the lens or the second
      // graph.
      Require(Known(graphs.first, r.subdevPath));
      Require(r.srcPad >= 0 && r.srcStream >= 0 && r.dstPad >= 0 && r.dstStream >= 0);
    }
    for (const OxMediaLink& link : route.mediaLinks) {
      // Links name the first media device, or the second only on the Raspberry Pi pass.
      Require(link.mediaPath == "/dev/media0" || (raspberryPi && link.mediaPath == "/dev/media1"));
      // Pads fit the kernel's 16-bit pad index, 0 to 0xffff.
      Require(link.srcPad >= 0 && link.srcPad <= 0xffff && link.dstPad >= 0 &&
              link.dstPad <= 0xffff);
    }
  }
}

}  // namespace fuzz
