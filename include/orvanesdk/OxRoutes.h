// Media routes and links of boards whose capture hardware multiplexes
// several cameras (CSI-2 receivers, crossbars, aggregators): a YAML file
// says which sub-device routes and which media links must be active.
//
//   std::shared_ptr<OxRoute> route = OxLoadRouteYaml("/etc/orvane/routes.yaml");
//   if (route && OxActivateYamlRoutes(route) == 0) {
//     std::vector<std::string> names;
//     OxDiscoverCameraDevices(names);  // finds the cameras behind the new routes
//   }
//   OxResetActiveRoutes();             // empties every routing table again
//
// The file:
//
//   Routes:                          # sub-device routing tables
//     - device: crossbar             # an entity of the capture graph
//       links:
//         - {enable: 1, src: "0/0", dst: "3/0"}   # sink pad/stream -> source pad/stream
//   MediaLinks:                      # media links to enable
//     - {enable: 1, src: "csidev-4ad40000.csi:1", dst: "crossbar:1"}
//
// Entries whose "enable" is not 1 are left out.
#pragma once

#include <orvanesdk/OxExport.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// One route of a sub-device's routing table.
struct OxMediaRoute {
  std::string subdevPath;  ///< "/dev/" + the entity's device node
  int32_t srcPad = 0;      ///< the route's sink end: where data enters the entity
  int32_t srcStream = 0;
  int32_t dstPad = 0;  ///< the route's source end
  int32_t dstStream = 0;
};

/// One media link to enable.
struct OxMediaLink {
  std::string mediaPath;  ///< the media node of the graph, such as /dev/media0
  int32_t srcEntityId = 0;
  int32_t srcPad = 0;
  int32_t dstEntityId = 0;
  int32_t dstPad = 0;
};

/// A loaded route file. It does not change; it can be activated any number
/// of times.
struct OxRoute {
  std::string path;  ///< the YAML file
  std::vector<OxMediaRoute> routes;
  std::vector<OxMediaLink> mediaLinks;
};

/// Reads the route file at `path`, checking every entity it names against
/// the board's capture graph. Empty, after logging why, when the file does
/// not exist or cannot be read, or names an entity the board lacks.
ORVANESDK_API std::shared_ptr<OxRoute> OxLoadRouteYaml(const std::string& path);
/// Sets the routing tables, enables the links and sets the entities'
/// formats (640x480 UYVY8_1X16); on success the next discovery finds the
/// cameras behind the new routes. 0, or -1 after logging why.
ORVANESDK_API int OxActivateYamlRoutes(std::shared_ptr<OxRoute> route);
/// Empties the routing table of every routing sub-device of the capture
/// graph (nothing to do on Raspberry Pi boards). 0, or -1.
ORVANESDK_API int OxResetActiveRoutes();
