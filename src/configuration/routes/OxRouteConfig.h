// Applies route files to the board: reads them against the capture graph,
// sets the sub-devices' routing tables and formats and enables media
// links, and empties every routing table again. It keeps no graph between
// calls: each operation reads the graphs it needs and lets them go.
#pragma once

#include <orvanesdk/OxMedia.h>
#include <orvanesdk/OxRoutes.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SubdevApi.h"

// A pad format to set, on (pad, stream).
struct activeFormat {
  int32_t pad = 0;
  int32_t stream = 0;
  v4l2_mbus_framefmt format{};
};

// What activation sets on every end it routes: 640x480 UYVY8_1X16,
// progressive, sRGB, BT.601, full range.
extern const v4l2_mbus_framefmt DefaultRouteFormat;

class OxRouteConfig {
 public:
  // The file read against the capture graph; empty after logging why.
  std::shared_ptr<OxRoute> ReadRouteConfig(std::string path);
  // Routing tables (grouped by sub-device), links (grouped by media node),
  // then the entities' formats. 0, or -1 at the first failure, leaving
  // what was set before it.
  int ActivateConfigRoutes(std::shared_ptr<OxRoute> route);
  // Empties the routing table of every sub-device that has one.
  int ResetActiveRoutes();

 private:
  // Picks the capture graph (and a Raspberry Pi board's second receiver).
  int CreateMediaDevice();
  int CreateRPiMedia();
  int GetValidEntity();
  int SetActiveRoute(std::string subdevPath, std::vector<OxMediaRoute> routes);
  int SetMediaLink(std::string mediaPath, std::vector<OxMediaLink> links);
  int SetEntityFormat();
  // 0, or 1 when the sub-device refused the format.
  int SetFormat(int fd, activeFormat format);
  // The ACTIVE routing table (room for 256 routes first); 0 or -1.
  int FindActiveRoute(int fd, std::vector<v4l2_subdev_route>& routing);
  void ReleaseMedia();

  std::unique_ptr<libCamera::MediaDevice> media;
  std::unique_ptr<libCamera::MediaDevice> secondMedia;
  std::vector<std::string> entityNames;
  std::vector<std::string> secondEntityNames;
  bool isRaspberryPi = false;
  // Loading, activation and reset come from any thread; each uses the
  // members above for its whole run.
  std::mutex mutex;
};
