/*
 * Drives one UVC camera. The constructor opens its video node, and GetFormatList reads the node's
 * modes through V4L2. SetFormat builds a v4l2src ! capsfilter ! appsink pipeline for one mode and
 * hands it to an AppSinkPipeline, which StartStreaming, StopStreaming and GetImage then use.
 * SetFormat must run before StartStreaming, and each new SetFormat stops and replaces the
 * pipeline. Samples reach the shared frame slot through the static sink callbacks, whose user data
 * is this object.
 */
#include "stream/UVCCameraStreamerLinux.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "stream/PixelFormats.h"
#include "stream/VideoNodeModes.h"

namespace {

// Longest wait for a pipeline state change or state query.
constexpr GstClockTime kStateTimeout = 3 * GST_SECOND;

}  // namespace

UVCCameraStreamerLinux::UVCCameraStreamerLinux(const cameraInfo& info)
    : CameraStreamer(info), pipeline({kStateTimeout, GST_CLOCK_TIME_NONE}), deviceInfo(info) {
  fd = ox::platform::UniqueFd(
      ox::platform::Current().Open(deviceInfo.devicePath, O_RDWR | O_NONBLOCK));
}

UVCCameraStreamerLinux::~UVCCameraStreamerLinux() {
  if (pipeline.Exists()) StopStreaming();
}

int UVCCameraStreamerLinux::GetFormatList(std::vector<OxFormat>& list) {
  list.clear();
  std::vector<ox::stream::VideoNodeMode> modes;
  // When a request fails, the modes read before it are still listed and -1 is returned.
  const int result = ox::stream::ReadVideoNodeModes(fd.get(), modes);
  for (const ox::stream::VideoNodeMode& mode : modes)
    list.push_back(ox::stream::ListedFormat(mode));
  return result;
}

ox::gst::CapsPtr UVCCameraStreamerLinux::CreateCaps(const OxFormat& format) {
  return ox::stream::FormatCaps(format);
}

ox::gst::CapsPtr UVCCameraStreamerLinux::CreateCaps(const OxFormat& format,
                                                    const v4l2_fract& interval) {
  return ox::stream::FormatCaps(format, interval);
}

int UVCCameraStreamerLinux::SetFormat(OxFormat format) {
  // Stopping discards the old pipeline, so a failure below leaves none, and StartStreaming then
  // fails.
  if (pipeline.Exists()) StopStreaming();

  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  auto& platform = ox::platform::Current();
  auto newPipeline = ox::gst::AdoptElement(gst_pipeline_new("uvc-m_pipeline"));
  auto source = ox::gst::AdoptElement(platform.MakeElement("v4l2src", "uvc-source"));
  auto filter = ox::gst::AdoptElement(platform.MakeElement("capsfilter", "capsfilter"));
  auto sink = ox::gst::AdoptElement(platform.MakeElement("appsink", "sink"));
  // The handles drop whichever elements were made, so this return leaks none.
  if (!newPipeline || !source || !filter || !sink) {
    OX_ERROR("Failed to create elements");
    return -1;
  }

  g_object_set(source.get(), "device", deviceInfo.devicePath.c_str(), nullptr);
  // With drop set, a full queue of kSinkQueueDepth samples loses its oldest; with sync off,
  // samples are handed over without waiting for the clock.
  g_object_set(sink.get(), "max-buffers", kSinkQueueDepth, "drop", TRUE, "sync", FALSE, nullptr);
  // Uses the exact frame period the node lists for the entry, such as caps of 15/2 for a listed
  // rate of 7.
  const ox::gst::CapsPtr caps = ox::stream::CapsForListedFormat(fd.get(), format);
  g_object_set(filter.get(), "caps", caps.get(), nullptr);

  // The bin takes a reference of its own; the handles drop theirs.
  gst_bin_add_many(GST_BIN(newPipeline.get()), source.get(), filter.get(), sink.get(), nullptr);
  // If linking fails, the pipeline handle drops the bin, and the bin drops its elements.
  if (!gst_element_link_many(source.get(), filter.get(), sink.get(), nullptr)) {
    OX_ERROR("Failed to link elements");
    return -1;
  }
  pipeline.Adopt(std::move(newPipeline), std::move(sink));
  return 0;
}

int UVCCameraStreamerLinux::StartStreaming() {
  return pipeline.Start(OX_CALL_SITE, ox::stream::CallbacksOf<UVCCameraStreamerLinux>(), this);
}

int UVCCameraStreamerLinux::StopStreaming() {
  return pipeline.Stop(OX_CALL_SITE);
}

GstFlowReturn UVCCameraStreamerLinux::OnNewSample(GstAppSink* sink, gpointer user) {
  return static_cast<UVCCameraStreamerLinux*>(user)->pipeline.StoreNewSample(sink);
}

GstFlowReturn UVCCameraStreamerLinux::OnNewPreroll(GstAppSink*, gpointer) {
  return GST_FLOW_OK;
}

void UVCCameraStreamerLinux::OnEOS(GstAppSink*, gpointer) {
  OX_INFO("GStreamer EOS received (USB)");
}

int UVCCameraStreamerLinux::GetImage(uint8_t* buffer, size_t capacity, int* size,
                                     uint16_t timeoutMs) {
  return pipeline.CopyNextFrame(OX_CALL_SITE, buffer, capacity, size, timeoutMs);
}
