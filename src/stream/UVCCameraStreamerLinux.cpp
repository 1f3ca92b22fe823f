#include "stream/UVCCameraStreamerLinux.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <chrono>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "stream/PixelFormats.h"
#include "stream/VideoNodeModes.h"

namespace {

// Longest wait for a pipeline state change or state query.
constexpr GstClockTime kStateTimeout = 3 * GST_SECOND;
// Lets the camera deliver its first frames before the first GetImage.
constexpr std::chrono::milliseconds kSettleAfterStart{300};

// Waits up to kStateTimeout for an element's error report, or for `until`
// to come first, and logs the report. A live pipeline is PLAYING before any
// frame flows: its start has worked once the first frame has reached the
// sink (ASYNC_DONE) and failed when an element reports an error instead (a
// mode the device refuses, say); a camera that stays silent is given the
// benefit of the doubt.
bool ErrorReported(GstElement* pipeline, GstMessageType until) {
  const ox::gst::BusPtr bus(gst_element_get_bus(pipeline));
  const ox::gst::MessagePtr message(gst_bus_timed_pop_filtered(
      bus.get(), kStateTimeout, static_cast<GstMessageType>(GST_MESSAGE_ERROR | until)));
  if (!message || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_ERROR) return false;
  GError* error = nullptr;
  gst_message_parse_error(message.get(), &error, nullptr);
  OX_ERROR("{}: {}", GST_OBJECT_NAME(GST_MESSAGE_SRC(message.get())),
           error ? error->message : "unknown error");
  g_clear_error(&error);
  return true;
}

}  // namespace

UVCCameraStreamerLinux::UVCCameraStreamerLinux(const cameraInfo& info)
    : CameraStreamer(info), deviceInfo(info) {
  fd = ox::platform::UniqueFd(
      ox::platform::Current().Open(deviceInfo.devicePath, O_RDWR | O_NONBLOCK));
}

UVCCameraStreamerLinux::~UVCCameraStreamerLinux() {
  if (pipeline) StopStreaming();
  RemoveAppSinkCallbacks();
}

int UVCCameraStreamerLinux::GetFormatList(std::vector<OxFormat>& list) {
  list.clear();
  std::vector<ox::stream::VideoNodeMode> modes;
  const int result = ox::stream::ReadVideoNodeModes(fd.get(), modes);
  for (const ox::stream::VideoNodeMode& mode : modes)
    list.push_back(ox::stream::ListedFormat(mode));
  return result;
}

ox::gst::CapsPtr UVCCameraStreamerLinux::CreateCaps(const OxFormat& format) {
  return CreateCaps(format, v4l2_fract{1, format.framerate});
}

ox::gst::CapsPtr UVCCameraStreamerLinux::CreateCaps(const OxFormat& format,
                                                    const v4l2_fract& interval) {
  const int width = format.width;
  const int height = format.height;
  // A frame rate is the inverse of the frame period.
  const int rate = static_cast<int>(interval.denominator);
  const int per = static_cast<int>(interval.numerator);
  if (format.format == OX_IMAGE_FORMAT_MJPG) {
    return ox::gst::CapsPtr(gst_caps_new_simple("image/jpeg", "width", G_TYPE_INT, width, "height",
                                                G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION,
                                                rate, per, nullptr));
  }
  return ox::gst::CapsPtr(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING,
                                              ox::stream::GstFormatName(format.format), "width",
                                              G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                              "framerate", GST_TYPE_FRACTION, rate, per, nullptr));
}

int UVCCameraStreamerLinux::SetFormat(OxFormat format) {
  if (pipeline) StopStreaming();

  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  auto& platform = ox::platform::Current();
  auto newPipeline = ox::gst::AdoptElement(gst_pipeline_new("uvc-m_pipeline"));
  auto source = ox::gst::AdoptElement(platform.MakeElement("v4l2src", "uvc-source"));
  auto filter = ox::gst::AdoptElement(platform.MakeElement("capsfilter", "capsfilter"));
  auto sink = ox::gst::AdoptElement(platform.MakeElement("appsink", "sink"));
  if (!newPipeline || !source || !filter || !sink) {
    OX_ERROR("Failed to create elements");
    return -1;
  }

  g_object_set(source.get(), "device", deviceInfo.devicePath.c_str(), nullptr);
  g_object_set(sink.get(), "max-buffers", kSinkQueueDepth, "drop", TRUE, "sync", FALSE, nullptr);
  // The list gives whole frames per second; a device accepts only the
  // exact periods it lists, so a mode of 7.5 fps is asked for as 15/2.
  std::vector<ox::stream::VideoNodeMode> modes;
  ox::stream::ReadVideoNodeModes(fd.get(), modes);
  const ox::stream::VideoNodeMode* listed = ox::stream::FindListedMode(modes, format);
  const ox::gst::CapsPtr caps = listed ? CreateCaps(format, listed->interval) : CreateCaps(format);
  g_object_set(filter.get(), "caps", caps.get(), nullptr);

  // The bin takes a reference of its own; the handles drop theirs.
  gst_bin_add_many(GST_BIN(newPipeline.get()), source.get(), filter.get(), sink.get(), nullptr);
  if (!gst_element_link_many(source.get(), filter.get(), sink.get(), nullptr)) {
    OX_ERROR("Failed to link elements");
    return -1;
  }
  pipeline = std::move(newPipeline);
  appSink = std::move(sink);
  return 0;
}

int UVCCameraStreamerLinux::StartStreaming() {
  if (!pipeline) {
    OX_ERROR("Pipeline not initialized, please call OxSetFormat first");
    return -1;
  }
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    OxLogger::m_logger->error("Failed to set pipeline to PLAYING state after format switch.");
    return -1;
  }
  const GstStateChangeReturn result =
      gst_element_get_state(pipeline.get(), nullptr, nullptr, kStateTimeout);
  const bool playing = result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL;
  const bool failed =
      ErrorReported(pipeline.get(), playing ? GST_MESSAGE_ASYNC_DONE : GST_MESSAGE_UNKNOWN);
  if (!playing || failed) {
    OX_ERROR("Failed to start streaming");
    return -1;
  }
  SetupAppSinkCallbacks();
  ox::platform::Current().SleepFor(kSettleAfterStart);
  return 0;
}

int UVCCameraStreamerLinux::StopStreaming() {
  if (!pipeline) {
    RemoveAppSinkCallbacks();
    OX_WARN("Pipeline not initialized (already stopped)");
    return -1;
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  const GstStateChangeReturn result =
      gst_element_get_state(pipeline.get(), nullptr, nullptr, kStateTimeout);
  // Emptied once the streaming thread has stopped, so that no late sample
  // stays behind in the slot.
  RemoveAppSinkCallbacks();
  appSink.reset();
  pipeline.reset();
  if (result != GST_STATE_CHANGE_SUCCESS) {
    OX_ERROR("Failed to stop streaming");
    return -1;
  }
  return 0;
}

void UVCCameraStreamerLinux::SetupAppSinkCallbacks() {
  if (!appSink) {
    OX_ERROR("AppSink not initialized");
    return;
  }
  frames.Clear();
  callbacks = GstAppSinkCallbacks{};
  callbacks.eos = &UVCCameraStreamerLinux::OnEOS;
  callbacks.new_preroll = &UVCCameraStreamerLinux::OnNewPreroll;
  callbacks.new_sample = &UVCCameraStreamerLinux::OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(appSink.get()), &callbacks, this, nullptr);
}

// Empties the slot. The callbacks stay registered: the sink goes away with
// its pipeline, and a sample that still arrives is dropped by the next
// start.
void UVCCameraStreamerLinux::RemoveAppSinkCallbacks() {
  frames.Clear();
}

GstFlowReturn UVCCameraStreamerLinux::OnNewSample(GstAppSink* sink, gpointer user) {
  return static_cast<UVCCameraStreamerLinux*>(user)->frames.StoreFrom(sink, GST_CLOCK_TIME_NONE);
}

GstFlowReturn UVCCameraStreamerLinux::OnNewPreroll(GstAppSink*, gpointer) {
  return GST_FLOW_OK;
}

void UVCCameraStreamerLinux::OnEOS(GstAppSink*, gpointer) {
  OX_INFO("GStreamer EOS received (USB)");
}

int UVCCameraStreamerLinux::CheckPipelineState() {
  GstState state = GST_STATE_VOID_PENDING;
  const GstStateChangeReturn result =
      gst_element_get_state(pipeline.get(), &state, nullptr, kStateTimeout);
  switch (result) {
    case GST_STATE_CHANGE_FAILURE: OX_ERROR("Failed to get pipeline state"); return OX_FRAME_ERROR;
    case GST_STATE_CHANGE_ASYNC:
      OX_WARN("Pipeline state change is asynchronous");
      return OX_FRAME_TIMEOUT;
    case GST_STATE_CHANGE_NO_PREROLL: OX_INFO("Pipeline in live mode (no preroll)"); break;
    default: break;
  }
  switch (state) {
    case GST_STATE_VOID_PENDING:
      OX_ERROR("Pipeline is GST_STATE_VOID_PENDING");
      return OX_FRAME_TIMEOUT;
    case GST_STATE_NULL: OX_ERROR("Pipeline is GST_STATE_NULL"); return OX_FRAME_ERROR;
    case GST_STATE_READY:
      // Frames may still come once the pipeline goes on to PLAYING.
      OX_ERROR("Pipeline is GST_STATE_READY");
      return OX_FRAME_OK;
    case GST_STATE_PAUSED: OX_ERROR("Pipeline is GST_STATE_PAUSED"); return OX_FRAME_PAUSED;
    case GST_STATE_PLAYING: return OX_FRAME_OK;
    default: OX_ERROR("Unexpected state value: {}", static_cast<int>(state)); return OX_FRAME_ERROR;
  }
}

int UVCCameraStreamerLinux::GetImage(uint8_t* buffer, size_t capacity, int* size,
                                     uint16_t timeoutMs) {
  if (!pipeline) {
    OX_ERROR("Pipeline not initialized, please call OxSetFormat first");
    return OX_FRAME_ERROR;
  }
  if (!buffer || !size) {
    OX_ERROR("No buffer or size given for the frame");
    return OX_FRAME_ERROR;
  }
  const int state = CheckPipelineState();
  if (state != OX_FRAME_OK) return state;

  return frames.CopyNext(buffer, capacity, size, std::chrono::milliseconds(timeoutMs));
}
