// The data path of a media graph as its capture nodes see it: the enabled
// links from a capture node's sink back to the sensor, along the active
// routes of the sub-devices between, and the checks the media core makes
// on them when the node starts streaming (link validation).
#pragma once

#include <linux/v4l2-mediabus.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "virtual/UvcFormats.h"
#include "virtual/media/MediaControllerNode.h"
#include "virtual/media/MediaGraphDescription.h"

namespace ox::virt {

class SubdevNode;

class MediaPipeline {
 public:
  // `controller` (null for a driver without a media device) holds the link
  // flags clients change; `topology` numbers the links.
  MediaPipeline(MediaDeviceDescription device, MediaTopology topology,
                std::shared_ptr<MediaControllerNode> controller);
  void SetSubdevice(size_t entity, std::shared_ptr<SubdevNode> node);

  // The discrete sizes of the sensor whose data links (enabled or not) lead
  // to entity `capture`, each with every frame period the sensor lists for
  // it, in the sensor's order; empty without such a sensor.
  std::vector<FrameMode> SensorModes(size_t capture) const;

  // What the media core checks when the node of entity `capture` starts
  // streaming a `width` x `height` frame made from one of `codes`: every
  // link from the sensor to the node enabled (ENOLINK), a route for the
  // stream through each routing sub-device and the same width, height,
  // code and field at both ends of each link (EPIPE); the node's own end
  // takes any of `codes`. 0 when the pipeline can stream.
  int Validate(size_t capture, uint32_t width, uint32_t height,
               const std::vector<uint32_t>& codes) const;

  // Sets the sub-devices' ACTIVE formats from the sensor to the node, as a
  // video-node-centric driver does when its format is set: the sensor's
  // code stays unless it offers one of `codes`; the last source end takes
  // the first of `codes`. A path that cannot be walked is left alone.
  void Configure(size_t capture, uint32_t width, uint32_t height,
                 const std::vector<uint32_t>& codes) const;

 private:
  // One enabled data link of the path and the stream it carries.
  struct Hop {
    size_t source = 0;
    uint32_t sourcePad = 0;
    size_t sink = 0;
    uint32_t sinkPad = 0;
    uint32_t stream = 0;
  };
  // The links from the sensor to `capture`, the node's own first; 0 or a
  // negative errno.
  int EnabledPath(size_t capture, std::vector<Hop>& path) const;
  bool Enabled(size_t link) const;
  // The ACTIVE format of an end; nullopt-like code 0 when it has none.
  v4l2_mbus_framefmt Format(size_t entity, uint32_t pad, uint32_t stream) const;
  v4l2_mbus_framefmt SetFormat(size_t entity, uint32_t pad, uint32_t stream,
                               const v4l2_mbus_framefmt& format) const;

  MediaDeviceDescription device;
  MediaTopology topology;
  std::shared_ptr<MediaControllerNode> controller;
  std::vector<std::shared_ptr<SubdevNode>> subdevices;  // by entity, null for others
};

}  // namespace ox::virt
