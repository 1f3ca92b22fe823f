/*
 * Applies the routing described in a route YAML file to the kernel's media graphs. ReadRouteConfig
 * parses the file and snapshots entity names, ids and nodes from the enumerated media devices into
 * route graphs, which ReadRouteDocument turns into routes and links. ActivateConfigRoutes writes
 * the sub-device routing tables, enables the links of each media node and sets a default pad
 * format. ResetActiveRoutes clears the tables of every non-ISI sub-device. The public entry points
 * hold `mutex`; `media` and `secondMedia` are scratch handles that each step fills and releases
 * before it returns.
 */
#include "configuration/routes/OxRouteConfig.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <regex>
#include <unordered_map>
#include <utility>

#include "configuration/routes/RouteFile.h"
#include "log/OxLogger.h"
#include "media/MediaNodes.h"
#include "media/SubdevRequests.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

// The single pad format that every route end and every chosen sub-device gets: 640x480,
// progressive, sRGB with full-range BT.601 encoding.
const v4l2_mbus_framefmt DefaultRouteFormat = [] {
  v4l2_mbus_framefmt format{};
  format.width = 640;
  format.height = 480;
  format.code = 0x200F;  // UYVY8_1X16
  format.field = V4L2_FIELD_NONE;
  format.colorspace = V4L2_COLORSPACE_SRGB;
  format.ycbcr_enc = V4L2_YCBCR_ENC_601;
  format.quantization = V4L2_QUANTIZATION_FULL_RANGE;
  format.xfer_func = V4L2_XFER_FUNC_SRGB;
  return format;
}();

namespace {

using ox::platform::UniqueFd;

// The most routes a routing table is first asked for.
constexpr uint32_t kRouteRoom = 256;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

UniqueFd OpenReadWrite(const std::string& path) {
  return UniqueFd(ox::platform::Current().Open(path, O_RDWR | O_CLOEXEC));
}

// The names, ids and nodes are copied while the device is parsed, so routes can be read after it
// is released; of two entities with one name, emplace keeps the first.
ox::routes::RouteGraph GraphOf(const libCamera::MediaDevice& media) {
  ox::routes::RouteGraph graph;
  graph.mediaPath = media.deviceNode;
  for (const libCamera::MediaEntity* entity : media.entities) {
    graph.entities.emplace(entity->name, ox::routes::RouteEntity{entity->id, entity->deviceNode});
  }
  return graph;
}

std::vector<std::string> EntityNames(const libCamera::MediaDevice& media) {
  std::vector<std::string> names;
  for (const libCamera::MediaEntity* entity : media.entities) names.push_back(entity->name);
  return names;
}

// Items grouped by a key, each group in the items' order.
template <typename Item, typename Key>
std::unordered_map<std::string, std::vector<Item>> Grouped(const std::vector<Item>& items,
                                                           Key key) {
  std::unordered_map<std::string, std::vector<Item>> groups;
  // item.*key reads the member that `key` points to. Groups come back in unordered-map order, so
  // callers handle them in no fixed order.
  for (const Item& item : items) groups[item.*key].push_back(item);
  return groups;
}

// Whether a graph of a Raspberry Pi board is the other camera port's
// receiver: Unicam's image node on a Pi 4, a CSI-2 receiver csiN elsewhere.
bool IsSecondReceiver(const libCamera::MediaDevice& graph, int board) {
  static const std::regex kReceiver("^csi[0-9]+$");
  for (const libCamera::MediaEntity* entity : graph.entities) {
    // Example: on a Pi 4 an entity named "unicam-image" marks the graph; elsewhere "csi1" does but
    // "csi1-output" does not, since the whole name must match.
    if (board == PLATFORM_RPI4 ? Contains(entity->name, "unicam-image")
                               : std::regex_match(entity->name, kReceiver))
      return true;
  }
  return false;
}

}  // namespace

// Each device is released before its handle is dropped; with neither handle set, the call does
// nothing.
void OxRouteConfig::ReleaseMedia() {
  if (media) media->release();
  if (secondMedia) secondMedia->release();
  media.reset();
  secondMedia.reset();
}

int OxRouteConfig::CreateMediaDevice() {
  ReleaseMedia();
  std::vector<std::string> paths = ox::media::MediaNodePaths().value_or(std::vector<std::string>{});
  // Paths are sorted so that the first supported graph is picked in path order.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    auto candidate = std::make_unique<libCamera::MediaDevice>(path);
    // Reset for each candidate, so the flag ends false when no graph is supported.
    isRaspberryPi = false;
    const int populated = candidate->populate();
    if (populated != 0) {
      ox::media::ReportPopulateFailure(OX_CALL_SITE, path, populated);
      candidate->release();
      continue;
    }
    const auto family = ox::media::FamilyOfModel(candidate->model);
    // The device is released as soon as it is parsed; callers go on reading the parsed entities
    // and model.
    candidate->release();
    if (!family) continue;
    media = std::move(candidate);
    // A graph of another family is enough alone; on a Pi, the other camera port's receiver is
    // looked for as well.
    if (*family != MEDIA_FAMILY_RPI) return 0;
    isRaspberryPi = true;
    return CreateRPiMedia();
  }
  return -1;
}

int OxRouteConfig::CreateRPiMedia() {
  const int board = GetPlatform();
  for (const std::string& path : ox::media::MediaNodePaths().value_or(std::vector<std::string>{})) {
    if (path == media->deviceNode) continue;
    // Any other node that cannot be opened read-write fails the whole search, while one that
    // cannot be parsed is only skipped. Only the first graph that looks like the second receiver
    // is kept.
    if (!OpenReadWrite(path).isValid()) return -1;
    auto candidate = std::make_unique<libCamera::MediaDevice>(path);
    const int populated = candidate->populate();
    candidate->release();
    if (populated != 0) {
      ox::media::ReportPopulateFailure(OX_CALL_SITE, path, populated);
      continue;
    }
    if (!secondMedia && IsSecondReceiver(*candidate, board)) secondMedia = std::move(candidate);
  }
  return 0;
}

int OxRouteConfig::GetValidEntity() {
  if (CreateMediaDevice() != 0) {
    OX_ERROR("Failed to create MediaDevice");
    return -1;
  }
  // The names are kept on the object; an empty list for the first graph makes ReadRouteConfig give
  // up.
  entityNames = EntityNames(*media);
  secondEntityNames = secondMedia ? EntityNames(*secondMedia) : std::vector<std::string>();
  return 0;
}

std::shared_ptr<OxRoute> OxRouteConfig::ReadRouteConfig(std::string path) {
  std::lock_guard lock(mutex);
  if (path.empty()) {
    OX_ERROR("Failed to load {}", path);
    return nullptr;
  }
  YAML::Node document;
  try {
    // File and YAML errors become a logged null result instead of an exception.
    document = ox::routes::ParseRouteText(ox::routes::ReadRouteFileText(path));
  } catch (const std::exception& error) {
    OX_ERROR_PLAIN("Read YAML file error: {}", error.what());
    return nullptr;
  }
  auto route = std::make_shared<OxRoute>();
  route->path = path;
  if (GetValidEntity() != 0 || entityNames.empty()) {
    OX_ERROR("Failed to retrieve valid entities.");
    ReleaseMedia();
    return nullptr;
  }
  // The graphs are copied before the media devices are released, so route reading works on the
  // snapshot alone.
  ox::routes::RouteGraphs graphs{GraphOf(*media), std::nullopt, isRaspberryPi};
  if (secondMedia) graphs.second = GraphOf(*secondMedia);
  ReleaseMedia();
  try {
    if (!ox::routes::ReadRouteDocument(document, graphs, *route)) return nullptr;
  } catch (const std::exception& error) {
    OX_ERROR_PLAIN("Read YAML file error: {}", error.what());
    return nullptr;
  }
  return route;
}

int OxRouteConfig::ActivateConfigRoutes(std::shared_ptr<OxRoute> route) {
  std::lock_guard lock(mutex);
  if (!route) {
    OX_ERROR("The YAML route is empty.");
    return -1;
  }
  // Routing tables are written first, with one open of each sub-device for all of its routes.
  for (auto& [subdevPath, group] : Grouped(route->routes, &OxMediaRoute::subdevPath)) {
    if (SetActiveRoute(subdevPath, group) != 0) return -1;
  }
  ReleaseMedia();
  isRaspberryPi = false;
  // Each media node named by a link is parsed again, because SetMediaLink looks up the existing
  // link flags through `media`.
  for (auto& [mediaPath, group] : Grouped(route->mediaLinks, &OxMediaLink::mediaPath)) {
    ReleaseMedia();
    media = std::make_unique<libCamera::MediaDevice>(mediaPath);
    const int populated = media->populate();
    if (populated != 0) {
      ox::media::ReportPopulateFailure(OX_CALL_SITE, mediaPath, populated);
      ReleaseMedia();
      return -1;
    }
    if (ox::media::FamilyOfModel(media->model) == MEDIA_FAMILY_RPI) isRaspberryPi = true;
    if (SetMediaLink(mediaPath, group) != 0) {
      ReleaseMedia();
      return -1;
    }
  }
  // Without links to set, the formats go to the capture graph.
  if (!media && CreateMediaDevice() != 0) {
    OX_ERROR("Failed to create MediaDevice");
    ReleaseMedia();
    return -1;
  }
  // On a Raspberry Pi no entity formats are set; otherwise `media` is the last graph linked, or
  // the capture graph found just above.
  const int formats = isRaspberryPi ? 0 : SetEntityFormat();
  ReleaseMedia();
  return formats == 0 ? 0 : -1;
}

int OxRouteConfig::SetActiveRoute(std::string subdevPath, std::vector<OxMediaRoute> routes) {
  const UniqueFd subdev = OpenReadWrite(subdevPath);
  if (!subdev.isValid()) {
    OX_ERROR("Failed to open subdevice {}", subdevPath);
    return -1;
  }
  // The sub-device's multi-stream setting is enabled before any routing is written; if that fails,
  // this sub-device is left as it was.
  if (ox::media::DeclareStreams(subdev.get()) != 0) {
    OX_ERROR("Failed to enable multi-streams setting.");
    return -1;
  }
  std::vector<v4l2_subdev_route> table;
  std::vector<activeFormat> formats;
  for (const OxMediaRoute& route : routes) {
    v4l2_subdev_route kernel{};
    // A route's src end is the kernel's sink side and its dst end is the source side; both ends
    // get the default format once the routing stands.
    kernel.sink_pad = static_cast<uint32_t>(route.srcPad);
    kernel.sink_stream = static_cast<uint32_t>(route.srcStream);
    kernel.source_pad = static_cast<uint32_t>(route.dstPad);
    kernel.source_stream = static_cast<uint32_t>(route.dstStream);
    kernel.flags = V4L2_SUBDEV_ROUTE_FL_ACTIVE;
    table.push_back(kernel);
    formats.push_back(activeFormat{route.srcPad, route.srcStream, DefaultRouteFormat});
    formats.push_back(activeFormat{route.dstPad, route.dstStream, DefaultRouteFormat});
  }
  // The table in place, to put back when the new one is refused: a
  // sub-device is never left without the routes it had.
  std::vector<v4l2_subdev_route> previous;
  const bool restorable = FindActiveRoute(subdev.get(), previous) == 0;
  // The table is emptied before the new one is written; if emptying fails, nothing has changed yet
  // and the call stops.
  if (const int cleared = ox::media::WriteActiveRoutes(subdev.get(), {}); cleared != 0) {
    OX_ERROR("{} failed to clear routes {}", subdevPath, std::strerror(-cleared));
    return -1;
  }
  if (ox::media::WriteActiveRoutes(subdev.get(), table) != 0) {
    OX_ERROR("Fail to set route.");
    if (restorable && ox::media::WriteActiveRoutes(subdev.get(), previous) != 0)
      OX_ERROR("{} lost its routes: the earlier table was refused too", subdevPath);
    return -1;
  }
  for (const activeFormat& format : formats) {
    // Formats are set only after the routes are in place; a failure here leaves the new routes
    // standing.
    if (SetFormat(subdev.get(), format) != 0) {
      OX_ERROR("Fail to set format on pad[{}] streamId[{}]", format.pad, format.stream);
      return -1;
    }
  }
  return 0;
}

int OxRouteConfig::SetFormat(int fd, activeFormat format) {
  // Any failure is reduced to 1; callers test only for a nonzero result.
  return ox::media::SetActivePadFormat(fd, static_cast<uint32_t>(format.pad),
                                       static_cast<uint32_t>(format.stream), format.format) == 0
             ? 0
             : 1;
}

int OxRouteConfig::SetMediaLink(std::string mediaPath, std::vector<OxMediaLink> links) {
  const UniqueFd node = OpenReadWrite(mediaPath);
  if (!node.isValid()) {
    OX_ERROR("Fail to open Media Device");
    return -1;
  }
  for (const OxMediaLink& link : links) {
    media_link_desc request{};
    request.source.entity = static_cast<uint32_t>(link.srcEntityId);
    request.source.index = static_cast<uint16_t>(link.srcPad);
    request.sink.entity = static_cast<uint32_t>(link.dstEntityId);
    request.sink.index = static_cast<uint16_t>(link.dstPad);
    // The kernel takes a link's other flags (immutable, dynamic) only as
    // they are: ask for them unchanged with the enabled bit set.
    const libCamera::MediaLink* known =
        media->link(media->getEntityById(link.srcEntityId), static_cast<unsigned>(link.srcPad),
                    media->getEntityById(link.dstEntityId), static_cast<unsigned>(link.dstPad));
    // Example: a known link flagged immutable keeps that flag and gains the enabled bit, the
    // link-type bits are masked out, and a link not found asks for the enabled bit alone.
    request.flags = (known ? known->flags & ~MEDIA_LNK_FL_LINK_TYPE : 0) | MEDIA_LNK_FL_ENABLED;
    // Links are set in group order; a refused one stops the rest and leaves the links already
    // enabled as they are.
    if (ox::platform::Current().Ioctl(node.get(), MEDIA_IOC_SETUP_LINK, &request) != 0) {
      const int error = errno;
      OX_ERROR("Fail to set media link: {} (errno: {})", std::strerror(error), error);
      return -1;
    }
  }
  return 0;
}

int OxRouteConfig::SetEntityFormat() {
  // Parsed again here, because `media` may have been released after its last parse.
  if (media->populate() != 0) {
    OX_ERROR("MediaDevice can't populate.");
    return -1;
  }
  std::vector<std::string> subdevs;
  for (const libCamera::MediaEntity* entity : media->entities) {
    // Only a sub-device takes a pad format: a capture node has one pad
    // too, but answers no sub-device request.
    if (entity->type != libCamera::MediaEntity::Type::V4L2Subdevice) continue;
    const bool isi = Contains(entity->name, "isi");
    // An ISI entity takes a format unless its name contains "capture" or "output"; any other
    // sub-device takes one only when it has exactly one pad.
    if (isi ? !Contains(entity->name, "capture") && !Contains(entity->name, "output")
            : entity->pads.size() == 1)
      subdevs.push_back("/dev/" + entity->deviceNode);
  }
  for (const std::string& path : subdevs) {
    const UniqueFd subdev = OpenReadWrite(path);
    if (!subdev.isValid()) {
      OX_ERROR("Fail to open sub device {}", path);
      return -1;
    }
    // Pad 0, stream 0 of each chosen sub-device gets the default format; the first failure stops
    // the rest.
    if (SetFormat(subdev.get(), activeFormat{0, 0, DefaultRouteFormat}) != 0) {
      OX_ERROR("Fail to set format on {}", path);
      return -1;
    }
  }
  return 0;
}

int OxRouteConfig::ResetActiveRoutes() {
  std::lock_guard lock(mutex);
  if (const int created = CreateMediaDevice(); created != 0) {
    OX_ERROR("Failed to create MediaDevice");
    ReleaseMedia();
    return created;
  }
  if (isRaspberryPi) {
    OX_WARN(
        "On Raspberry Pi, route resetting is not needed. The route setting function will be "
        "skipped.");
    ReleaseMedia();
    return 0;
  }
  // Every node is known before any table changes, so that a graph with an
  // entity lacking its node is refused as a whole.
  std::vector<std::string> subdevs;
  for (const libCamera::MediaEntity* entity : media->entities) {
    if (Contains(entity->name, "isi")) continue;
    if (entity->deviceNode.empty()) {
      OX_ERROR("Failed to retrieve the device path.");
      ReleaseMedia();
      return -1;
    }
    subdevs.push_back("/dev/" + entity->deviceNode);
  }
  ReleaseMedia();
  // Unlike activation, a node that will not open or a table that cannot be read is skipped, and a
  // failed clear only warns: the reset goes over every sub-device and returns 0.
  for (const std::string& path : subdevs) {
    const UniqueFd subdev = OpenReadWrite(path);
    if (!subdev.isValid()) {
      OX_WARN("Failed to open {}.", path);
      continue;
    }
    std::vector<v4l2_subdev_route> routes;
    // A sub-device with no routes, or whose routes cannot be read, is left alone.
    if (FindActiveRoute(subdev.get(), routes) != 0 || routes.empty()) continue;
    if (ox::media::WriteActiveRoutes(subdev.get(), {}) != 0)
      OX_WARN("{} failed to clear routes.", path);
  }
  return 0;
}

int OxRouteConfig::FindActiveRoute(int fd, std::vector<v4l2_subdev_route>& routing) {
  // At most kRouteRoom routes are asked for; any nonzero result from the read becomes -1.
  return ox::media::ReadActiveRoutes(fd, routing, kRouteRoom) == 0 ? 0 : -1;
}
