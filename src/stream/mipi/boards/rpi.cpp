// Raspberry Pi 5: the sensor's format, and the same on every linked pad of
// the CSI-2 receiver ("csiN"); Raspberry Pi 4 needs no set-up.
#include <linux/media.h>

#include <regex>

#include "log/OxLogger.h"
#include "stream/mipi/MIPICameraStreamer.h"
#include "stream/mipi/PopulatedGraph.h"

using ox::stream::mipi::PopulatedGraph;

int MIPICameraStreamer::SetRaspberryPiActiveFormat(OxFormat format) {
  v4l2_mbus_framefmt fmt{};
  if (SetSensorActiveFormat(format, fmt) != 0) return -1;
  PopulatedGraph graph(info.mediaDevicePath, OX_CALL_SITE);
  if (!graph.Populated()) return -1;
  static const std::regex kReceiver("^csi[0-9]+$");
  for (libCamera::MediaEntity* entity : graph.Media().entities) {
    if (!std::regex_match(entity->name, kReceiver)) continue;
    for (libCamera::MediaPad* pad : entity->pads) {
      for (libCamera::MediaLink* link : pad->links) {
        if (!(link->flags & MEDIA_LNK_FL_ENABLED)) continue;
        if (SetActiveRouteFormat("/dev/" + entity->deviceNode, fmt, static_cast<int>(pad->index),
                                 0) != 0) {
          OX_ERROR("Failed to set format to entities");
          return -1;
        }
      }
    }
    break;
  }
  return 0;
}
