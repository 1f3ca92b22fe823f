/*
 * Turns V4L2 capture nodes into MIPI camera records. The constructor opens the board's media
 * device when one is found. Enumerate works out the active capture paths where the board has them,
 * walks the V4L2 device list and builds a record per node. It then lets the product reader that
 * fits the media family, card name and board fill in the sensor. The node-to-entity map and the
 * open media device last for one Enumerate call. knownVideoNodes is handed to the device list call
 * and grows with each node taken, and it lasts as long as the enumerator.
 */
#include "discovery/mipi/OxMIPIEnumeratorV4L2.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "discovery/PlatformCameraListLinux.h"
#include "discovery/V4L2DeviceList.h"
#include "discovery/VideoIndex.h"
#include "discovery/mipi/FamilySProbe.h"
#include "log/OxLogger.h"

namespace {

// A plain substring test; an empty part always matches.
bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

const activeDevice* FindByVideoNode(const std::vector<activeDevice>& active,
                                    const std::string& path) {
  const auto found = std::find_if(active.begin(), active.end(), [&](const activeDevice& device) {
    return device.videoNode == path;
  });
  // nullptr when no active path ends at path; the pointer points into active, so it is only valid
  // while that vector lives.
  return found == active.end() ? nullptr : &*found;
}

}  // namespace

OxMIPIEnumeratorV4L2::OxMIPIEnumeratorV4L2(const OxConfigMap& config) : config(config) {
  mediaInfo.path.clear();
  // An empty path after GetMediaDevice means no media device was found; media then stays unopened,
  // so later steps check media before using it.
  GetMediaDevice(mediaInfo);
  if (!mediaInfo.path.empty()) OpenMediaDevice();
}

int OxMIPIEnumeratorV4L2::Enumerate(std::vector<cameraInfo>& list) {
  int result = 0;
  try {
    const int board = GetPlatform();
    const bool kernel66 = IsKernel66OrLater();
    // Route mode: only the capture nodes that an active path reaches.
    std::optional<std::vector<activeDevice>> active;
    // Raspberry Pi graphs give paths through enabled links, and i.MX95 on kernel 6.6 and later
    // through sub-device routes. Elsewhere active stays nullopt and every listed node is
    // considered, whereas an engaged but empty vector would skip them all.
    if (mediaInfo.family == MEDIA_FAMILY_RPI) {
      active.emplace();
      if (GetRaspberryActiveVideo(*active) != 0) {
        OX_ERROR("Failed to get video nodes from active links.");
        return -1;
      }
    } else if (board == PLATFORM_IMX95 && kernel66) {
      active.emplace();
      if (GetActiveVideo(*active) != 0) {
        OX_ERROR("Failed to get video nodes from active route.");
        return -1;
      }
    }

    std::vector<v4l2::devices::DEVICE_INFO> devices;
    v4l2::devices::list(devices, knownVideoNodes);
    for (const auto& device : devices) {
      // USB video class devices are the USB list's own.
      if (Contains(device.driver, "uvc")) continue;
      for (const std::string& path : device.devices) {
        const activeDevice* route = active ? FindByVideoNode(*active, path) : nullptr;
        // In route mode a node with no matching path is skipped before it joins knownVideoNodes,
        // so a later enumeration can still take it once a path appears.
        if (active && !route) continue;
        // Inserted before the product read, so a node whose read fails below still counts as
        // known.
        knownVideoNodes.insert(path);
        // The map of all known nodes, grown by the new one alone.
        if (media) {
          for (const auto& [node, entity] : media->getEntityByVideoNodes({path}))
            videoEntities[node] = entity;
        }
        cameraInfo record = DescribeCaptureNode(device.card, path, route);
        // A negative result drops the node; the 0 that ReadProductInfo falls through to keeps it
        // with only the card-derived product type.
        if (ReadProductInfo(record, route != nullptr, board, kernel66) < 0) continue;
        if (record.productType == OX_CAMERA_PRODUCT_S) ProbeFamilySHeader(record);
        list.push_back(record);
      }
    }
  } catch (const std::exception& error) {
    OX_ERROR_PLAIN("OxMIPIEnumeratorV4L2::Enumerate error: {}", error.what());
    // Records appended before the exception stay in list.
    result = -1;
  }
  // The graph may change before the next enumeration; nothing of it is kept.
  videoEntities.clear();
  ReleaseMediaDevice();
  return result;
}

cameraInfo OxMIPIEnumeratorV4L2::DescribeCaptureNode(const std::string& card,
                                                     const std::string& path,
                                                     const activeDevice* route) const {
  cameraInfo record;
  record.videoIndex = VideoIndexOf(path);
  record.interfaceType = OX_CAMERA_INTERFACE_MIPI;
  record.cardName = card;
  record.deviceName = card;
  record.devicePath = path;
  record.productType = PlatformCameraListLinux::GetProductTypeByDeviceName(card, config);
  record.mediaDevicePath = mediaInfo.path;
  record.mediaFamily = mediaInfo.family;
  // A route's own media device and sensor sub-device replace the board-wide media path set above.
  if (route) {
    record.mediaDevicePath = route->mediaDevicePath;
    record.sensorEntity = route->sensorNode;
  }
  return record;
}

int OxMIPIEnumeratorV4L2::ReadProductInfo(cameraInfo& info, bool routeMode, int board,
                                          bool kernel66) {
  // Tried in order: route mode, then any media family, then an i.MX6S card name, then i.MX8MM on
  // kernel 6.6 and later.
  if (routeMode) return GetIMXMIPIProductInfo(info);
  if (info.mediaFamily != MEDIA_FAMILY_NONE) return GetMIPIProductInfoFromMediaDevice(info);
  if (Contains(info.cardName, "i.MX6S")) return GetIMX6SMIPIProductInfo(info);
  if (board == PLATFORM_IMX8MM && kernel66) return GetIMX8MMMIPIProductInfo(info);
  return 0;
}
