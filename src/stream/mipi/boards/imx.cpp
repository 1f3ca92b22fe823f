// NXP i.MX boards on kernel 6.6 and later: i.MX8MM sets the format on every
// sub-device of its capture graph; i.MX95 and i.MX93 set it on the sensor
// and follow the active routes from it through the crossbar to the image
// sensing interface, which makes RGB on its source pad where the format
// asks for it. Their format list joins the sensor's sizes and rates with
// the capture node's pixel formats.
#include <fcntl.h>
#include <linux/media-bus-format.h>
#include <linux/media.h>

#include <set>
#include <tuple>

#include "log/OxLogger.h"
#include "media/SubdevRequests.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"
#include "stream/Enumeration.h"
#include "stream/PixelFormats.h"
#include "stream/mipi/MIPICameraStreamer.h"
#include "stream/mipi/PopulatedGraph.h"

namespace {

using ox::stream::mipi::PopulatedGraph;

// The routing table is read with room for this many routes.
constexpr uint32_t kRouteRoom = 256;

// The image sensing interface's pads: the pipe's sink and its source.
constexpr uint32_t kIsiSinkPad = 0;
constexpr uint32_t kIsiSourcePad = 1;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// The image formats the image sensing interface makes from RGB on its
// source pad; the others leave it in YUV.
bool IsiConvertsToRgb(OX_IMAGE_FORMAT format) {
  return format == OX_IMAGE_FORMAT_BGRA || format == OX_IMAGE_FORMAT_BGRX ||
         format == OX_IMAGE_FORMAT_RGB16;
}

// The pixel formats of the image sensing interface's capture nodes.
OX_IMAGE_FORMAT ImageFormatOfIsiPixelFormat(uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_ABGR32:
    case V4L2_PIX_FMT_RGB565:
    case V4L2_PIX_FMT_YUYV: return ox::stream::ImageFormatFromFourcc(fourcc);
    default: return OX_IMAGE_FORMAT_NONE;
  }
}

}  // namespace

int MIPICameraStreamer::SetIMX8MMFormat(OxFormat format) {
  v4l2_mbus_framefmt fmt{};
  if (ConvertFormat(format, fmt) != 0) return -1;
  PopulatedGraph graph(info.mediaDevicePath, OX_CALL_SITE);
  if (!graph.Populated()) return -1;
  for (libCamera::MediaEntity* entity : graph.Media().entities) {
    if (Contains(entity->name, "capture")) continue;
    if (SetActiveRouteFormat("/dev/" + entity->deviceNode, fmt, 0, 0) != 0) {
      OX_ERROR("Failed to set active format");
      return -1;
    }
  }
  return 0;
}

int MIPICameraStreamer::SetIMX66ActiveFormat(OxFormat format) {
  v4l2_mbus_framefmt fmt{};
  if (SetSensorActiveFormat(format, fmt) != 0) return -1;
  PopulatedGraph graph(info.mediaDevicePath, OX_CALL_SITE);
  if (!graph.Populated()) return -1;
  const size_t at = info.sensorEntity.find("/dev/");
  if (at == std::string::npos) return 0;
  const std::string node = info.sensorEntity.substr(at + 5);
  const auto name = ox::platform::Current().ReadFile("/sys/class/video4linux/" + node + "/name");
  if (!name) {
    OX_ERROR("Failed to read entity name");
    return -1;
  }
  libCamera::MediaEntity* sensor = graph.Media().getEntityByName(name->substr(0, name->find('\n')));
  if (!sensor) return 0;
  for (libCamera::MediaPad* pad : sensor->pads) {
    for (libCamera::MediaLink* link : pad->links) {
      if (!(link->flags & MEDIA_LNK_FL_ENABLED)) continue;
      std::set<libCamera::MediaEntity*> visited;
      SetIMX66ActiveFormatHelper(fmt, link->sink->entity, visited,
                                 static_cast<OX_IMAGE_FORMAT>(format.format),
                                 static_cast<int>(link->sink->index), 0);
      break;
    }
  }
  return 0;
}

void MIPICameraStreamer::SetIMX66ActiveFormatHelper(v4l2_mbus_framefmt fmt,
                                                    libCamera::MediaEntity* entity,
                                                    std::set<libCamera::MediaEntity*>& visited,
                                                    OX_IMAGE_FORMAT format, int pad, int stream) {
  if (!entity || !visited.insert(entity).second) return;
  const std::string node = "/dev/" + entity->deviceNode;
  ox::platform::UniqueFd fd(ox::platform::Current().Open(node, O_RDWR));
  if (!fd.isValid()) return;

  if (Contains(entity->name, "mxc_isi")) {
    v4l2_mbus_framefmt sink = fmt;
    if (ox::media::SetActivePadFormat(fd.get(), kIsiSinkPad, 0, sink) != 0) return;
    if (IsiConvertsToRgb(format)) {
      v4l2_mbus_framefmt source = fmt;
      source.code = MEDIA_BUS_FMT_RGB888_1X24;
      if (ox::media::SetActivePadFormat(fd.get(), kIsiSourcePad, 0, source) != 0) return;
    }
  }
  std::vector<v4l2_subdev_route> routes;
  const int read = ox::media::ReadActiveRoutes(fd.get(), routes, kRouteRoom);
  fd.reset();
  if (read != 0) return;

  for (const v4l2_subdev_route& route : routes) {
    if (route.sink_pad != static_cast<uint32_t>(pad) ||
        route.sink_stream != static_cast<uint32_t>(stream) ||
        !(route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE)) {
      continue;
    }
    if (SetActiveRouteFormat(node, fmt, pad, stream) != 0) return;
    libCamera::MediaPad* source = entity->getPadByIndex(route.source_pad);
    if (!source) return;
    for (libCamera::MediaLink* link : source->links) {
      if (link->source != source) continue;
      SetIMX66ActiveFormatHelper(fmt, link->sink->entity, visited, format,
                                 static_cast<int>(link->sink->index),
                                 static_cast<int>(route.source_stream));
    }
    return;
  }
}

int MIPICameraStreamer::GetIMX66FormatList(std::vector<OxFormat>& list) {
  if (GetV4L2SubdevFormatList(list) != 0) {
    OX_ERROR("Failed to get the format from subdevice.");
    return -1;
  }
  std::set<std::tuple<uint16_t, uint16_t, uint16_t>> modes;
  for (const OxFormat& format : list) modes.emplace(format.width, format.height, format.framerate);
  list.clear();

  const uint32_t bufferType = ox::stream::CaptureBufferType(videoFd.get());
  if (bufferType == 0) return -1;
  int failure = 0;
  v4l2_fmtdesc description{};
  description.type = bufferType;
  for (; ox::stream::NextEntry(videoFd.get(), VIDIOC_ENUM_FMT, &description, failure);
       ++description.index) {
    for (const auto& [width, height, rate] : modes) {
      OxFormat format{};
      format.width = width;
      format.height = height;
      format.framerate = rate;
      format.format = ImageFormatOfIsiPixelFormat(description.pixelformat);
      list.push_back(format);
    }
  }
  return failure == 0 ? 0 : -1;
}
