// Makes libcamera enable the media links of the board's ZEPS sensors so that
// the V4L2 enumeration that follows finds them. Appends no records itself.
#pragma once

#include <string>
#include <vector>

#include "discovery/mipi/OxMIPIDeviceEnumerator.h"

class OxMIPIEnumeratorLibcam : public OxMIPIDeviceEnumerator {
 public:
  // Chooses the board's capture media device and reads its graph.
  OxMIPIEnumeratorLibcam();

  // Opens each ZEPS sensor once through libcamerasrc, one after the other.
  // `list` is not touched. 0 when every probe succeeded (or there was none),
  // -1 at the first sensor whose of_node link is missing or whose probe
  // fails; throws std::runtime_error on a file-system error.
  int Enumerate(std::vector<cameraInfo>& list) override;

  // Names of the graph's entities containing "zeps", in topology order;
  // empty without a graph.
  std::vector<std::string> GetSensorEntities();
  // The canonical absolute path the symbolic link `path` leads to: 0 with
  // `target` set, -1 when `path` is missing or not a link. Throws
  // std::runtime_error ("Filesystem error: ...") when the target cannot be
  // resolved.
  int GetDevicesymLink(std::string path, std::string& target);
};
