/*
 * Presents a UVC camera's capture and metadata nodes to V4L2 clients. Each open of a capture node
 * gets a ClientFile bound to the node, and that file's requests come back through Request with the
 * file as key. Format, parameter and input changes go through CaptureStream::Configure, which is
 * given how far the caller's claim on the stream must allow the change. Buffer and streaming calls
 * go to the stream directly. Formats and controls are shared objects reached from every capture
 * node of the camera. The metadata node answers with one fixed format and keeps no state.
 */
#include "virtual/UvcVideoNode.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "virtual/ClientFile.h"
#include "virtual/KernelText.h"

namespace ox::virt {
namespace {

constexpr uint32_t kMetadataBufferSize = 10 * 1024;  // uvcvideo's payload header buffer
constexpr uint32_t kCaptureCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
constexpr uint32_t kMetadataCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;

}  // namespace

void FillCapabilities(const UvcIdentity& identity, uint32_t deviceCaps,
                      v4l2_capability& capability) {
  std::memset(&capability, 0, sizeof capability);
  KernelText(capability.driver, "uvcvideo");
  KernelText(capability.card, identity.card);
  KernelText(capability.bus_info, identity.busInfo);
  capability.version = identity.version;
  // The video core adds the extended pixel format flag to both words.
  capability.capabilities = V4L2_CAP_DEVICE_CAPS | kCaptureCaps | V4L2_CAP_EXT_PIX_FORMAT;
  capability.device_caps = deviceCaps | V4L2_CAP_EXT_PIX_FORMAT;
}

UvcCaptureNode::UvcCaptureNode(UvcIdentity nodeIdentity, std::shared_ptr<UvcFormats> nodeFormats,
                               std::shared_ptr<UvcControls> nodeControls, std::string streamLock)
    : identity(std::move(nodeIdentity)),
      formats(std::move(nodeFormats)),
      controls(std::move(nodeControls)),
      stream(std::move(streamLock)) {}

int UvcCaptureNode::Open(int, std::unique_ptr<DeviceFile>& file) {
  // Every open gets its own client file, and that file's address keys the stream's claim.
  file = std::make_unique<ClientFile<UvcCaptureNode>>(
      std::static_pointer_cast<UvcCaptureNode>(shared_from_this()));
  return 0;
}

int UvcCaptureNode::Ioctl(unsigned long request, void* argument) {
  // A request without an open file is served by a throwaway client file that lives only for this
  // call.
  ClientFile<UvcCaptureNode> once(std::static_pointer_cast<UvcCaptureNode>(shared_from_this()));
  return once.Ioctl(request, argument);
}

void UvcCaptureNode::SetExtensionUnit(std::shared_ptr<ExtensionUnit> unit) {
  extensionUnit = std::move(unit);
}

int UvcCaptureNode::FormatRequest(const void* file, unsigned long request, v4l2_format& format) {
  // The buffer type is checked here, so the UvcFormats calls accept any record they are given.
  if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
  switch (request) {
    case VIDIOC_G_FMT: return formats->Get(format);
    case VIDIOC_S_FMT:
      // Only a change of format is gated, and it requires that the caller holds no buffers. G_FMT
      // and TRY_FMT go through without any gate.
      return stream.Configure(file, CaptureStream::Needs::NoBuffers,
                              [&] { return formats->Set(format); });
    default: return formats->Try(format);
  }
}

int UvcCaptureNode::Request(const void* file, unsigned long request, void* argument) {
  switch (request) {
    case VIDIOC_QUERYCAP:
      FillCapabilities(identity, kCaptureCaps, *static_cast<v4l2_capability*>(argument));
      return 0;
    case VIDIOC_ENUM_FMT:
    case VIDIOC_ENUM_FRAMESIZES:
    case VIDIOC_ENUM_FRAMEINTERVALS:
      return formats->EnumerationRequest(request, argument, V4L2_BUF_TYPE_VIDEO_CAPTURE);
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: return FormatRequest(file, request, *static_cast<v4l2_format*>(argument));
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto& parameters = *static_cast<v4l2_streamparm*>(argument);
      if (parameters.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
      if (request == VIDIOC_G_PARM) return formats->GetParameters(parameters);
      // Changing the frame period is refused only while streaming. Reading it is never gated.
      return stream.Configure(file, CaptureStream::Needs::NotStreaming,
                              [&] { return formats->SetParameters(parameters); });
    }
    case VIDIOC_REQBUFS:
      return stream.RequestBuffers(file, *static_cast<v4l2_requestbuffers*>(argument));
    case VIDIOC_STREAMON: return stream.StreamOn(file, *static_cast<const uint32_t*>(argument));
    case VIDIOC_STREAMOFF: return stream.StreamOff(file, *static_cast<const uint32_t*>(argument));
    case VIDIOC_ENUMINPUT: {
      auto& input = *static_cast<v4l2_input*>(argument);
      if (input.index != 0) return -EINVAL;
      // Only input 0 exists. Its index is kept across the clearing of the record.
      const uint32_t index = input.index;
      std::memset(&input, 0, sizeof input);
      input.index = index;
      KernelText(input.name, "Camera 1");
      input.type = V4L2_INPUT_TYPE_CAMERA;
      return 0;
    }
    case VIDIOC_G_INPUT: *static_cast<int*>(argument) = 0; return 0;
    case VIDIOC_S_INPUT:
      // Selecting the input still passes through the stream's gate, with no further need, before
      // only input 0 is accepted.
      return stream.Configure(file, CaptureStream::Needs::Nothing,
                              [&] { return *static_cast<int*>(argument) == 0 ? 0 : -EINVAL; });
    case VIDIOC_QUERYCTRL: return controls->Query(*static_cast<v4l2_queryctrl*>(argument));
    case VIDIOC_QUERYMENU: return controls->QueryMenu(*static_cast<v4l2_querymenu*>(argument));
    case VIDIOC_G_CTRL: return controls->Get(*static_cast<v4l2_control*>(argument));
    case VIDIOC_S_CTRL: return controls->Set(*static_cast<v4l2_control*>(argument));
    case VIDIOC_QUERY_EXT_CTRL:
      return controls->QueryExtended(*static_cast<v4l2_query_ext_ctrl*>(argument));
    case VIDIOC_G_EXT_CTRLS:
      return controls->GetExtended(*static_cast<v4l2_ext_controls*>(argument));
    case UVCIOC_CTRL_QUERY:
      // Without an extension unit plugged in, extension-unit queries answer ENOENT.
      if (!extensionUnit) return -ENOENT;
      return extensionUnit->Query(*static_cast<uvc_xu_control_query*>(argument));
    default: return -ENOTTY;
  }
}

UvcMetadataNode::UvcMetadataNode(UvcIdentity nodeIdentity) : identity(std::move(nodeIdentity)) {}

int UvcMetadataNode::Ioctl(unsigned long request, void* argument) {
  switch (request) {
    case VIDIOC_QUERYCAP:
      FillCapabilities(identity, kMetadataCaps, *static_cast<v4l2_capability*>(argument));
      return 0;
    case VIDIOC_ENUM_FMT: {
      auto& description = *static_cast<v4l2_fmtdesc*>(argument);
      // The node offers exactly one format, at index 0.
      if (description.type != V4L2_BUF_TYPE_META_CAPTURE || description.index != 0) return -EINVAL;
      description.flags = 0;
      KernelText(description.description, "UVC Payload Header Metadata");
      description.pixelformat = V4L2_META_FMT_UVC;
      description.mbus_code = 0;
      return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: {
      // The node carries one format whatever is asked for.
      auto& format = *static_cast<v4l2_format*>(argument);
      if (format.type != V4L2_BUF_TYPE_META_CAPTURE) return -EINVAL;
      std::memset(&format.fmt.meta, 0, sizeof format.fmt.meta);
      format.fmt.meta.dataformat = V4L2_META_FMT_UVC;
      format.fmt.meta.buffersize = kMetadataBufferSize;
      return 0;
    }
    default: return -ENOTTY;
  }
}

}  // namespace ox::virt
