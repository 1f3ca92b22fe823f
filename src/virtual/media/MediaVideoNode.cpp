/*
 * Serves a /dev/videoN node of a media graph. Built without a capture description, it answers only
 * VIDIOC_QUERYCAP. Built with one, it makes a UvcFormats of each pixel format at every sensor
 * mode, a CaptureStream and CaptureBuffers, all of the node's buffer type. Formats are kept
 * single-planar inside, and multi-planar requests are converted at the edges. Setting a format can
 * configure the pipeline, and STREAMON with buffers validates it first.
 */
#include "virtual/media/MediaVideoNode.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "virtual/ClientFile.h"
#include "virtual/KernelText.h"

namespace ox::virt {
namespace {

// The node's formats: each pixel format at every mode of the sensor.
std::vector<StreamFormat> StreamFormats(const MediaCapture& capture) {
  std::vector<StreamFormat> formats;
  // Every pixel format gets the same list capture.modes, so each size and frame period appears
  // under every fourcc.
  for (const CapturePixelFormat& format : capture.description.formats)
    formats.push_back(
        StreamFormat{format.fourcc, FindPixelFormat(FourccText(format.fourcc)), capture.modes});
  return formats;
}

// A multi-planar request seen as the single-planar one the formats answer,
// and the answer put back: one plane holding the whole frame.
v4l2_format SinglePlanar(const v4l2_format& multi) {
  // Only size, fourcc and field are copied; bytesperline, sizeimage and colorspace start at zero
  // for the formats to fill in.
  v4l2_format single{};
  single.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  single.fmt.pix.width = multi.fmt.pix_mp.width;
  single.fmt.pix.height = multi.fmt.pix_mp.height;
  single.fmt.pix.pixelformat = multi.fmt.pix_mp.pixelformat;
  single.fmt.pix.field = multi.fmt.pix_mp.field;
  return single;
}

void MultiPlanar(const v4l2_format& single, v4l2_format& multi) {
  v4l2_pix_format_mplane& mp = multi.fmt.pix_mp;
  // Clearing pix_mp first leaves only plane 0 filled and drops whatever the caller had in the
  // other planes; the type field outside pix_mp is kept.
  std::memset(&mp, 0, sizeof mp);
  mp.width = single.fmt.pix.width;
  mp.height = single.fmt.pix.height;
  mp.pixelformat = single.fmt.pix.pixelformat;
  mp.field = single.fmt.pix.field;
  mp.colorspace = single.fmt.pix.colorspace;
  mp.num_planes = 1;
  mp.plane_fmt[0].sizeimage = single.fmt.pix.sizeimage;
  mp.plane_fmt[0].bytesperline = single.fmt.pix.bytesperline;
}

}  // namespace

// Without a capture, formats, stream and buffers stay null; Request and Closed return before
// touching them.
MediaVideoNode::MediaVideoNode(MediaVideoIdentity nodeIdentity)
    : identity(std::move(nodeIdentity)) {}

MediaVideoNode::MediaVideoNode(MediaVideoIdentity nodeIdentity, MediaCapture nodeCapture)
    : identity(std::move(nodeIdentity)),
      capture(std::make_unique<MediaCapture>(std::move(nodeCapture))) {
  formats = std::make_unique<UvcFormats>(StreamFormats(*capture));
  stream = std::make_unique<CaptureStream>(capture->streamLock, BufferType());
  buffers = std::make_unique<CaptureBuffers>(BufferType());
}

uint32_t MediaVideoNode::BufferType() const {
  return capture && capture->description.multiplanar ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
                                                     : V4L2_BUF_TYPE_VIDEO_CAPTURE;
}

int MediaVideoNode::Open(int, std::unique_ptr<DeviceFile>& file) {
  file = std::make_unique<ClientFile<MediaVideoNode>>(
      std::static_pointer_cast<MediaVideoNode>(shared_from_this()));
  return 0;
}

// A request made without an open file goes through a ClientFile that exists only for this one
// call.
int MediaVideoNode::Ioctl(unsigned long request, void* argument) {
  ClientFile<MediaVideoNode> once(std::static_pointer_cast<MediaVideoNode>(shared_from_this()));
  return once.Ioctl(request, argument);
}

void MediaVideoNode::Closed(const void* file) {
  if (!capture) return;
  // The holder goes: its buffers and its stream with it.
  if (stream->HeldBy(file)) buffers->Allocate(0, 0);
  stream->Close(file);
}

int MediaVideoNode::Capabilities(v4l2_capability& capability) const {
  std::memset(&capability, 0, sizeof capability);
  KernelText(capability.driver, identity.driver);
  KernelText(capability.card, identity.card);
  KernelText(capability.bus_info, identity.busInfo);
  capability.version = identity.version;
  // A node without a capture reports multi-planar capture.
  const bool multiplanar = !capture || capture->description.multiplanar;
  capability.device_caps = (multiplanar ? V4L2_CAP_VIDEO_CAPTURE_MPLANE : V4L2_CAP_VIDEO_CAPTURE) |
                           V4L2_CAP_STREAMING | V4L2_CAP_IO_MC;
  // A driver that sets the sub-device formats itself does not report V4L2_CAP_IO_MC.
  if (capture && capture->description.configuresPipeline) capability.device_caps &= ~V4L2_CAP_IO_MC;
  capability.capabilities = capability.device_caps | V4L2_CAP_DEVICE_CAPS;
  return 0;
}

int MediaVideoNode::Request(const void* file, unsigned long request, void* argument) {
  if (request == VIDIOC_QUERYCAP) return Capabilities(*static_cast<v4l2_capability*>(argument));
  if (!capture) return -ENOTTY;
  return CaptureRequest(file, request, argument);
}

// Returns the bus codes of the current pixel format; a fourcc the description lacks falls back to
// the first pixel format's codes.
const std::vector<uint32_t>& MediaVideoNode::CurrentCodes() const {
  v4l2_format current{};
  current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  formats->Get(current);
  for (const CapturePixelFormat& format : capture->description.formats) {
    if (format.fourcc == current.fmt.pix.pixelformat) return format.busCodes;
  }
  return capture->description.formats.front().busCodes;
}

int MediaVideoNode::FormatRequest(const void* file, unsigned long request, v4l2_format& format) {
  // The type must be the node's own, so a multi-planar node refuses VIDEO_CAPTURE, and the
  // reverse, with EINVAL.
  if (format.type != BufferType()) return -EINVAL;
  v4l2_format single = capture->description.multiplanar ? SinglePlanar(format) : format;
  int result = 0;
  switch (request) {
    case VIDIOC_G_FMT: result = formats->Get(single); break;
    case VIDIOC_TRY_FMT: result = formats->Try(single); break;
    default:
      // S_FMT runs inside stream->Configure with Needs::NoBuffers. On success, a driver that
      // configures the pipeline passes the size formats->Set settled on to the sub-devices, not
      // the size the caller asked for.
      result = stream->Configure(file, CaptureStream::Needs::NoBuffers, [&] {
        const int set = formats->Set(single);
        if (set == 0 && capture->description.configuresPipeline)
          capture->pipeline->Configure(capture->entity, single.fmt.pix.width, single.fmt.pix.height,
                                       CurrentCodes());
        return set;
      });
  }
  // On failure the caller's format is returned untouched.
  if (result != 0) return result;
  if (capture->description.multiplanar) {
    MultiPlanar(single, format);
  } else {
    format = single;
  }
  return 0;
}

int MediaVideoNode::RequestBuffers(const void* file, v4l2_requestbuffers& request) {
  // Only MMAP is accepted. The stream grants the count first, then the buffers are sized from the
  // current format's sizeimage.
  if (request.type != BufferType() || request.memory != V4L2_MEMORY_MMAP) return -EINVAL;
  const int granted = stream->RequestBuffers(file, request);
  if (granted != 0) return granted;
  v4l2_format current{};
  current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  formats->Get(current);
  request.capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
  const int allocated = buffers->Allocate(request.count, current.fmt.pix.sizeimage);
  if (allocated != 0) {
    // Nothing could be had: the request leaves no buffers behind.
    v4l2_requestbuffers none{};
    none.type = request.type;
    none.memory = request.memory;
    // Undoes the stream's grant with a zero count, so the stream and the buffers agree on having
    // none.
    stream->RequestBuffers(file, none);
  }
  return allocated;
}

int MediaVideoNode::StreamOn(const void* file, uint32_t type) {
  if (type != BufferType()) return -EINVAL;
  if (stream->HeldByAnother(file)) return -EBUSY;
  // A second STREAMON while streaming succeeds without validating again.
  if (stream->Streaming()) return 0;
  // The pipeline is validated only when buffers exist; with none, the stream alone decides.
  if (buffers->Count() > 0) {
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    formats->Get(current);
    const int valid = capture->pipeline->Validate(capture->entity, current.fmt.pix.width,
                                                  current.fmt.pix.height, CurrentCodes());
    if (valid != 0) return valid;
  }
  return stream->StreamOn(file, type);
}

int MediaVideoNode::CaptureRequest(const void* file, unsigned long request, void* argument) {
  switch (request) {
    case VIDIOC_ENUM_FMT:
    case VIDIOC_ENUM_FRAMESIZES:
    case VIDIOC_ENUM_FRAMEINTERVALS:
      return formats->EnumerationRequest(request, argument, BufferType());
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: return FormatRequest(file, request, *static_cast<v4l2_format*>(argument));
    case VIDIOC_REQBUFS: return RequestBuffers(file, *static_cast<v4l2_requestbuffers*>(argument));
    // QUERYBUF has no holder check, so any file may query buffers; queueing, dequeuing and
    // exporting are refused with EBUSY for files other than the holder.
    case VIDIOC_QUERYBUF: return buffers->Query(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_QBUF:
      if (stream->HeldByAnother(file)) return -EBUSY;
      return buffers->Queue(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_DQBUF:
      if (stream->HeldByAnother(file)) return -EBUSY;
      return buffers->Dequeue(*static_cast<v4l2_buffer*>(argument), stream->Streaming());
    case VIDIOC_EXPBUF:
      if (stream->HeldByAnother(file)) return -EBUSY;
      return buffers->Export(*static_cast<v4l2_exportbuffer*>(argument));
    case VIDIOC_STREAMON: return StreamOn(file, *static_cast<const uint32_t*>(argument));
    case VIDIOC_STREAMOFF: {
      const int stopped = stream->StreamOff(file, *static_cast<const uint32_t*>(argument));
      // The buffers are stopped only after a STREAMOFF that succeeds.
      if (stopped == 0) buffers->Stop();
      return stopped;
    }
    default: return -ENOTTY;
  }
}

}  // namespace ox::virt
