// What oxcam media shows of a media device: its graph as the SDK's model
// reads it, with the active format of every sub-device pad.
#pragma once

#include <orvanesdk/OxMedia.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oxcam {

struct MediaGraph {
  // Populates the model of `path`; ends the command when it cannot.
  explicit MediaGraph(const std::string& path);
  ~MediaGraph() { device.release(); }
  MediaGraph(const MediaGraph&) = delete;
  MediaGraph& operator=(const MediaGraph&) = delete;

  // The active format of stream 0 of a pad; none for pads of entities
  // without a sub-device, or when the sub-device does not tell.
  std::optional<v4l2_mbus_framefmt> Format(const libCamera::MediaPad& pad) const;

  libCamera::MediaDevice device;
  std::map<uint32_t, v4l2_mbus_framefmt> formats;  // by pad id
  // The active routing table of each sub-device that routes streams.
  std::map<uint32_t, std::vector<v4l2_subdev_route>> routes;  // by entity id
};

// "/dev/video0", or "" when the entity has no device node.
std::string DeviceNodePath(const libCamera::MediaEntity& entity);
// The kernel's media API version as "6.1.0".
std::string MediaVersion(uint32_t version);

// The three ways of showing the graph.
void PrintMediaText(const MediaGraph& graph);
void PrintMediaJson(const MediaGraph& graph);
std::string MediaDot(const MediaGraph& graph);

}  // namespace oxcam
