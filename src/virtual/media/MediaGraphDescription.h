// A media device of a board file, read: entities, pads, links and routes
// as the board describes them, before the builder numbers the graph
// objects and makes the nodes.
#pragma once

#include <linux/media.h>
#include <linux/v4l2-mediabus.h>
#include <linux/videodev2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ox::virt {

// The sizes a pad takes for one bus code: a discrete size when the minimum
// and maximum agree, a stepless range otherwise; and their frame periods.
struct MbusSizeRange {
  uint32_t minWidth = 0;
  uint32_t minHeight = 0;
  uint32_t maxWidth = 0;
  uint32_t maxHeight = 0;
  std::vector<v4l2_fract> intervals;  // empty: the entity has no frame timing

  bool Discrete() const { return minWidth == maxWidth && minHeight == maxHeight; }
};

// One bus code a pad offers and its sizes.
struct MbusCodeOffer {
  uint32_t code = 0;
  std::vector<MbusSizeRange> sizes;
};

struct PadDescription {
  uint32_t flags = 0;  // MEDIA_PAD_FL_*
  std::vector<MbusCodeOffer> offers;
  v4l2_mbus_framefmt initial{};  // the format after power-up
  // The pad crops its frame (a scaler's sink): the crop rectangle lies in
  // the format's frame and starts as all of it.
  bool crop = false;
};

struct RouteDescription {
  uint32_t sinkPad = 0;
  uint32_t sinkStream = 0;
  uint32_t sourcePad = 0;
  uint32_t sourceStream = 0;
  bool active = true;
};

// One pixel format of a capture node and the bus codes its driver takes
// for it on the node's sink. The sizes and frame periods are the discrete
// ones of the sensor that feeds the node.
struct CapturePixelFormat {
  uint32_t fourcc = 0;
  std::vector<uint32_t> busCodes;
};

// What a capture node's driver offers and how it streams.
struct CaptureDescription {
  bool multiplanar = false;  // V4L2_CAP_VIDEO_CAPTURE_MPLANE, else V4L2_CAP_VIDEO_CAPTURE
  // The driver sets the formats of the sub-devices up to the sensor itself
  // when its format is set (a video-node-centric driver); otherwise the
  // pipeline is set up from user space.
  bool configuresPipeline = false;
  std::vector<CapturePixelFormat> formats;
};

struct EntityDescription {
  enum class Interface { None, Subdevice, Video, Other };
  // How a sub-device without routes relates its source pads to its sink
  // (pad 0): independent pads; a copy of the sink's format, as CSI-2
  // receivers keep it; or the sink's frame size with a bus code of the
  // source's own, as the i.MX ISI pipe converts YUV and RGB.
  enum class SourceFormat { Independent, FromSink, SinkSize };
  int line = 0;  // where the board file names it
  std::string name;
  uint32_t id = 0;  // 0: the next graph object id
  uint32_t function = MEDIA_ENT_F_V4L2_SUBDEV_UNKNOWN;
  uint32_t flags = 0;  // MEDIA_ENT_FL_*
  Interface interface = Interface::Subdevice;
  uint32_t interfaceType = 0;  // Other: the kernel's MEDIA_INTF_T_* value
  std::optional<int> node;     // N of /dev/v4l-subdevN or /dev/videoN; none: the next free
  std::vector<PadDescription> pads;
  // Set: the sub-device routes streams (V4L2_SUBDEV_FL_STREAMS); unset:
  // it has no routing and the routing requests answer ENOTTY.
  std::optional<std::vector<RouteDescription>> routes;
  SourceFormat sourceFormat = SourceFormat::Independent;
  std::optional<CaptureDescription> capture;  // video nodes that capture
};

struct LinkDescription {
  enum class Nature { Data, Ancillary };
  int line = 0;
  Nature nature = Nature::Data;
  std::string source;  // entity names
  std::string sink;
  uint32_t sourcePad = 0;  // data links
  uint32_t sinkPad = 0;
  uint32_t flags = 0;  // MEDIA_LNK_FL_ENABLED, _IMMUTABLE, _DYNAMIC
};

struct MediaDeviceDescription {
  int line = 0;
  std::optional<int> node;  // N of /dev/mediaN; none: the next free
  // False: the driver registers its nodes without a media device (older
  // i.MX capture drivers); the graph only describes the nodes.
  bool controller = true;
  std::string driver;
  std::string model;
  std::string serial;
  std::string busInfo;
  uint32_t hwRevision = 0;
  // The topology version moves on after each of the first N topology
  // requests, as while a driver is still binding its sub-devices.
  uint32_t topologyChanges = 0;
  std::vector<EntityDescription> entities;
  std::vector<LinkDescription> links;
};

}  // namespace ox::virt
