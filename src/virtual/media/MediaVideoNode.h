// The /dev/videoN node of a media graph's capture entity (an ISI channel,
// a CSI-2 receiver's DMA engine). Without a capture description it only
// identifies itself (VIDIOC_QUERYCAP) and answers ENOTTY otherwise. With
// one it captures as its driver does: the pixel formats the board lists at
// the sensor's discrete sizes and frame periods, single- or multi-planar
// formats and buffers, MMAP buffers that can be exported as descriptors
// (VIDIOC_EXPBUF), and, when the stream starts, the media core's check of
// the pipeline behind it (EPIPE when formats do not agree across a link).
// As with a UVC node, the first open file that sets the format or asks for
// buffers holds the stream until it frees them or is closed (EBUSY for
// the others).
#pragma once

#include <memory>
#include <string>

#include "virtual/CaptureStream.h"
#include "virtual/CharDevice.h"
#include "virtual/UvcFormats.h"
#include "virtual/media/CaptureBuffers.h"
#include "virtual/media/MediaGraphDescription.h"
#include "virtual/media/MediaPipeline.h"

namespace ox::virt {

struct MediaVideoIdentity {
  std::string driver;
  std::string card;  // the entity's name
  std::string busInfo;
  uint32_t version = 0;  // the kernel's version code
};

// What a capturing node is made of: its driver's offer, the sensor's
// modes, and the pipeline it is entity `entity` of.
struct MediaCapture {
  CaptureDescription description;
  std::vector<FrameMode> modes;
  std::shared_ptr<MediaPipeline> pipeline;
  size_t entity = 0;
  std::string streamLock;  // claims the stream across processes; "" without a state folder
};

class MediaVideoNode : public CharDevice {
 public:
  explicit MediaVideoNode(MediaVideoIdentity identity);
  MediaVideoNode(MediaVideoIdentity identity, MediaCapture capture);

  int Open(int flags, std::unique_ptr<DeviceFile>& file) override;
  // A request on a file opened for it alone.
  int Ioctl(unsigned long request, void* argument) override;
  // A request on the open file `file`.
  int Request(const void* file, unsigned long request, void* argument);
  void Closed(const void* file);

 private:
  uint32_t BufferType() const;
  int Capabilities(v4l2_capability& capability) const;
  int CaptureRequest(const void* file, unsigned long request, void* argument);
  int FormatRequest(const void* file, unsigned long request, v4l2_format& format);
  int RequestBuffers(const void* file, v4l2_requestbuffers& request);
  int StreamOn(const void* file, uint32_t type);
  // The bus codes the driver takes for the current pixel format.
  const std::vector<uint32_t>& CurrentCodes() const;

  MediaVideoIdentity identity;
  std::unique_ptr<MediaCapture> capture;  // null: the node only identifies itself
  std::unique_ptr<UvcFormats> formats;
  std::unique_ptr<CaptureStream> stream;
  std::unique_ptr<CaptureBuffers> buffers;
};

}  // namespace ox::virt
