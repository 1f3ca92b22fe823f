/*
 * Models what a media-controller capture pipeline does between a video node and its sensor. A
 * MediaPipeline keeps the board's description and the numbered topology, indexed by the same
 * entity positions. It also keeps the controller node that holds the current link flags, and one
 * sub-device node per entity, filled in by SetSubdevice after construction. EnabledPath walks
 * upstream from a capture entity over enabled links and active routes, recording each hop.
 * Validate compares the formats at both ends of every hop, and Configure pushes a format down the
 * same hops from the sensor.
 */
#include "virtual/media/MediaPipeline.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <set>

#include "platform/SubdevApi.h"
#include "virtual/media/SubdevNode.h"

namespace ox::virt {
namespace {

// Only size, code and field are compared: colour space, encoding and quantization may differ
// across a link without failing validation.
bool SameFormat(const v4l2_mbus_framefmt& a, const v4l2_mbus_framefmt& b) {
  return a.width == b.width && a.height == b.height && a.code == b.code && a.field == b.field;
}

// An entity with no sink pad has nothing upstream of it, so EnabledPath treats it as the start of
// the path.
bool HasSink(const EntityDescription& entity) {
  return std::any_of(entity.pads.begin(), entity.pads.end(),
                     [](const PadDescription& pad) { return pad.flags & MEDIA_PAD_FL_SINK; });
}

// Modes are keyed by size alone. A size of 1920x1080 with 1/30, followed by 1920x1080 with 1/30
// and 1/60, leaves one mode holding 1/30 then 1/60. Callers pass only discrete sizes, so the
// maximum here is also the minimum.
void AddMode(std::vector<FrameMode>& modes, const MbusSizeRange& size) {
  auto mode = std::find_if(modes.begin(), modes.end(), [&](const FrameMode& have) {
    return have.width == size.maxWidth && have.height == size.maxHeight;
  });
  if (mode == modes.end())
    mode = modes.insert(modes.end(), FrameMode{size.maxWidth, size.maxHeight, {}});
  for (const v4l2_fract& interval : size.intervals) {
    const bool known = std::any_of(mode->intervals.begin(), mode->intervals.end(), [&](auto have) {
      return have.numerator == interval.numerator && have.denominator == interval.denominator;
    });
    if (!known) mode->intervals.push_back(interval);
  }
}

}  // namespace

// Every sub-device slot starts null, one per described entity, until SetSubdevice fills it.
MediaPipeline::MediaPipeline(MediaDeviceDescription description, MediaTopology graph,
                             std::shared_ptr<MediaControllerNode> node)
    : device(std::move(description)),
      topology(std::move(graph)),
      controller(std::move(node)),
      subdevices(device.entities.size()) {}

// at() throws std::out_of_range for an index past the described entities.
void MediaPipeline::SetSubdevice(size_t entity, std::shared_ptr<SubdevNode> node) {
  subdevices.at(entity) = std::move(node);
}

// Searches breadth-first against the direction of the data links, whether they are enabled or not,
// starting from the capture entity. `seen` holds the capture entity from the start, so a loop
// cannot bring the search back to it.
std::vector<FrameMode> MediaPipeline::SensorModes(size_t capture) const {
  std::vector<FrameMode> modes;
  std::set<uint32_t> seen{topology.entities[capture].id};
  std::deque<uint32_t> waiting{topology.entities[capture].id};
  while (!waiting.empty()) {
    const uint32_t id = waiting.front();
    waiting.pop_front();
    for (const MediaTopology::DataLink& link : topology.dataLinks) {
      // A source already seen is skipped, so each entity is expanded once even when several links
      // lead to it.
      if (link.sinkEntity != id || !seen.insert(link.sourceEntity).second) continue;
      const auto found = std::find_if(topology.entities.begin(), topology.entities.end(),
                                      [&](const auto& e) { return e.id == link.sourceEntity; });
      const EntityDescription& source = device.entities[found - topology.entities.begin()];
      // An entity that is not a camera sensor only carries the search further upstream; its own
      // pads give no modes.
      if (source.function != MEDIA_ENT_F_CAM_SENSOR) {
        waiting.push_back(link.sourceEntity);
        continue;
      }
      // Only the sensor pad this link leaves from counts, and of its sizes only the discrete ones
      // that have frame periods.
      for (const MbusCodeOffer& offer : source.pads[link.sourcePad].offers) {
        for (const MbusSizeRange& size : offer.sizes) {
          if (size.Discrete() && !size.intervals.empty()) AddMode(modes, size);
        }
      }
      // The first sensor reached ends the search, even when another sensor lies on a parallel
      // branch.
      return modes;
    }
  }
  return modes;
}

// With a controller, its current flags for the link's object id decide, so changes made through it
// count; without one, the flags the topology was built with stand.
bool MediaPipeline::Enabled(size_t link) const {
  const media_v2_link& record = topology.links[topology.dataLinks[link].linkIndex];
  const uint32_t flags = controller ? controller->LinkFlags(record.id) : record.flags;
  return flags & MEDIA_LNK_FL_ENABLED;
}

// Appends hops with the node's own link first and the sensor's last: sensor→csi→isp→capture gives
// isp→capture, csi→isp, sensor→csi. `path` is only appended to, so callers pass it empty.
int MediaPipeline::EnabledPath(size_t capture, std::vector<Hop>& path) const {
  // Gives the position of the entity with that object id; an unknown id gives size(), which
  // matches no entity.
  const auto index = [&](uint32_t id) {
    return static_cast<size_t>(std::find_if(topology.entities.begin(), topology.entities.end(),
                                            [&](const auto& e) { return e.id == id; }) -
                               topology.entities.begin());
  };
  size_t entity = capture;
  // The walk starts at pad 0, stream 0, of the capture entity.
  uint32_t pad = 0;
  uint32_t stream = 0;
  // Each step goes one entity upstream; a graph with a loop ends here.
  for (size_t steps = 0; steps < device.entities.size(); ++steps) {
    const MediaTopology::DataLink* into = nullptr;
    for (size_t i = 0; i < topology.dataLinks.size() && !into; ++i) {
      const MediaTopology::DataLink& link = topology.dataLinks[i];
      // When several enabled links enter the same pad, the one earliest in dataLinks is taken.
      if (index(link.sinkEntity) == entity && link.sinkPad == pad && Enabled(i)) into = &link;
    }
    if (!into) return -ENOLINK;
    const size_t source = index(into->sourceEntity);
    path.push_back(Hop{source, into->sourcePad, entity, pad, stream});
    const EntityDescription& upstream = device.entities[source];
    if (!subdevices[source] || !HasSink(upstream)) return 0;  // the sensor
    entity = source;
    // A routing sub-device maps the link's source pad and stream back through its active routes.
    // An active route from sink 0/1 to source 2/1 turns source pad 2, stream 1 into sink pad 0,
    // stream 1 for the next step.
    if (upstream.routes) {
      const std::vector<v4l2_subdev_route> routes = subdevices[source]->ActiveRoutes();
      const auto route = std::find_if(routes.begin(), routes.end(), [&](const auto& r) {
        return (r.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE) && r.source_pad == into->sourcePad &&
               r.source_stream == stream;
      });
      // A stream that no active route produces ends the walk with EPIPE.
      if (route == routes.end()) return -EPIPE;
      pad = route->sink_pad;
      stream = route->sink_stream;
      continue;
    }
    // Without routes every sink pad feeds every source pad: the first that
    // is linked carries the stream.
    bool linked = false;
    for (uint32_t p = 0; p < upstream.pads.size() && !linked; ++p) {
      if (!(upstream.pads[p].flags & MEDIA_PAD_FL_SINK)) continue;
      for (size_t i = 0; i < topology.dataLinks.size() && !linked; ++i) {
        const MediaTopology::DataLink& link = topology.dataLinks[i];
        if (index(link.sinkEntity) == source && link.sinkPad == p && Enabled(i)) {
          pad = p;
          linked = true;
        }
      }
    }
    if (!linked) return -ENOLINK;
    // A sub-device without routes carries only stream 0, so the stream number starts again.
    stream = 0;
  }
  // Reached only when the budget of one step per entity runs out before a sensor is met.
  return -EPIPE;
}

// An entity without a sub-device node answers an all-zero format.
v4l2_mbus_framefmt MediaPipeline::Format(size_t entity, uint32_t pad, uint32_t stream) const {
  return subdevices[entity] ? subdevices[entity]->ActiveFormat(pad, stream) : v4l2_mbus_framefmt{};
}

// Sends the format through the sub-device's own S_FMT handling, so its adjustments apply. The
// client is built for this call alone, with the streams capability set and its trial state taken
// from InitialState(). On failure the asked format comes back unchanged, and Configure carries on
// with it.
v4l2_mbus_framefmt MediaPipeline::SetFormat(size_t entity, uint32_t pad, uint32_t stream,
                                            const v4l2_mbus_framefmt& format) const {
  if (!subdevices[entity]) return v4l2_mbus_framefmt{};
  SubdevClient client;
  client.trial = subdevices[entity]->InitialState();
  client.capabilities = V4L2_SUBDEV_CLIENT_CAP_STREAMS;
  uapi::SubdevFormat request{};
  request.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  request.pad = pad;
  request.stream = stream;
  request.format = format;
  if (subdevices[entity]->Request(client, VIDIOC_SUBDEV_S_FMT, &request) != 0) return format;
  return request.format;
}

// path[0] is the node's own link. Only its source end is checked, against the requested size and
// any of `codes`, because the capture entity has no sub-device format. Every other hop needs
// SameFormat at both ends: a node asking for 1920x1080 passes only if each link along the path
// shows 1920x1080 at both ends.
int MediaPipeline::Validate(size_t capture, uint32_t width, uint32_t height,
                            const std::vector<uint32_t>& codes) const {
  std::vector<Hop> path;
  if (const int error = EnabledPath(capture, path)) return error;
  const v4l2_mbus_framefmt end = Format(path[0].source, path[0].sourcePad, path[0].stream);
  if (end.width != width || end.height != height ||
      std::find(codes.begin(), codes.end(), end.code) == codes.end())
    return -EPIPE;
  for (size_t i = 1; i < path.size(); ++i) {
    const Hop& hop = path[i];
    if (!SameFormat(Format(hop.source, hop.sourcePad, hop.stream),
                    Format(hop.sink, hop.sinkPad, hop.stream)))
      return -EPIPE;
  }
  return 0;
}

void MediaPipeline::Configure(size_t capture, uint32_t width, uint32_t height,
                              const std::vector<uint32_t>& codes) const {
  std::vector<Hop> path;
  if (EnabledPath(capture, path) != 0) return;
  const Hop& sensor = path.back();
  v4l2_mbus_framefmt format = Format(sensor.source, sensor.sourcePad, sensor.stream);
  // The sensor switches to its first offered code that `codes` accepts; if it offers none, its
  // current code stays.
  for (const MbusCodeOffer& offer : device.entities[sensor.source].pads[sensor.sourcePad].offers) {
    if (std::find(codes.begin(), codes.end(), offer.code) != codes.end()) {
      format.code = offer.code;
      break;
    }
  }
  format.width = width;
  format.height = height;
  format.field = V4L2_FIELD_NONE;
  format = SetFormat(sensor.source, sensor.sourcePad, sensor.stream, format);
  // Downstream, link by link: the sink end takes what arrives, the source
  // end toward the next link passes it on (the node's end in its code).
  for (size_t i = path.size() - 1; i > 0; --i) {
    const Hop& arriving = path[i];
    const Hop& leaving = path[i - 1];
    format = SetFormat(arriving.sink, arriving.sinkPad, arriving.stream, format);
    v4l2_mbus_framefmt wanted = format;
    if (i == 1) wanted.code = codes.front();
    format = SetFormat(leaving.source, leaving.sourcePad, leaving.stream, wanted);
  }
}

}  // namespace ox::virt
