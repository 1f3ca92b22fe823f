// Finds the board's MIPI CSI-2 cameras from its V4L2 capture nodes: which
// sensor feeds each node (from the media graph, the sub-devices' routes,
// or, on boards without a usable graph, from kernel names), where that
// sensor sits on I2C, and for the maker's modules the product name from the
// module's boot-data header.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "configuration/OxConfigMap.h"
#include "discovery/mipi/OxMIPIDeviceEnumerator.h"

// One capture path found through routes or enabled links.
struct activeDevice {
  std::string mediaDevicePath;  // such as /dev/media0
  std::string sensorNode;       // the sensor's sub-device, such as /dev/v4l-subdev2
  std::string videoNode;        // the capture node it feeds, such as /dev/video3
};

class OxMIPIEnumeratorV4L2 : public OxMIPIDeviceEnumerator {
 public:
  // Copies `config` (for the product lists) and opens the board's capture
  // media device, if it has one.
  explicit OxMIPIEnumeratorV4L2(const OxConfigMap& config);

  // Appends one record per MIPI capture node that a sensor feeds. The media
  // model is given up afterwards; nodes taken once are never listed again
  // by this enumerator. 0, or -1 when the capture paths cannot be worked
  // out (records appended before stay).
  int Enumerate(std::vector<cameraInfo>& list) override;

  // Per media node, the entities at the start of the capture routes (CSI-2
  // receivers; on Raspberry Pi boards their capture front ends). -1 when a
  // media node does not open.
  int GetCSIEntity(std::map<std::string, std::vector<std::string>>& out);
  // The sensor and capture node of each active route of the CSI-2
  // receivers (i.MX95 on kernel 6.6 and later). 0 or -1.
  int GetActiveVideo(std::vector<activeDevice>& out);
  // The sensor and capture node of the enabled links of the receivers, one
  // path per media node (Raspberry Pi). 0 or -1.
  int GetRaspberryActiveVideo(std::vector<activeDevice>& out);
  // Follows route `routeIndex` (a crossbar's route `tag`) from `entity` in
  // `direction` ("UpStream" or "DownStream") and appends (tag, node) for
  // each end point reached: a sub-device without routes, or the capture
  // node after an ISI channel.
  void GetActiveDeviceDFS(libCamera::MediaEntity* entity, std::set<std::string>& visited, int tag,
                          int routeIndex, std::vector<std::pair<int, std::string>>& found,
                          const std::string& direction);

  // The sensor details of a record (I2C device, bus and address, product
  // type, and where they know it the sensor's sub-device): 0, or -1 when
  // the node is to be left out.
  int GetIMXMIPIProductInfo(cameraInfo& info);
  int GetMIPIProductInfoFromMediaDevice(cameraInfo& info);
  int GetIMX6SMIPIProductInfo(cameraInfo& info);
  int GetIMX8MMMIPIProductInfo(cameraInfo& info);

 private:
  // The record of a capture node before its sensor is known.
  cameraInfo DescribeCaptureNode(const std::string& card, const std::string& path,
                                 const activeDevice* route) const;
  // Runs the reader that fits the record and the board.
  int ReadProductInfo(cameraInfo& info, bool routeMode, int board, bool kernel66);

  std::unordered_map<std::string, libCamera::MediaEntity*> videoEntities;
  std::set<std::string> knownVideoNodes;
  OxConfigMap config;
};
