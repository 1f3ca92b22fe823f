#include "stream/UVCCameraStreamerLinux.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "stream/PixelFormats.h"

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
  auto& platform = ox::platform::Current();
  list.clear();
  v4l2_capability capability{};
  if (platform.Ioctl(fd.get(), VIDIOC_QUERYCAP, &capability) != 0 || capability.capabilities == 0) {
    return -1;
  }
  const uint32_t bufferType = (capability.capabilities & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
                                  ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
                                  : V4L2_BUF_TYPE_VIDEO_CAPTURE;

  // Each enumeration ends when the driver answers EINVAL; any other error
  // is a failure of the whole listing.
  int lastError = 0;
  v4l2_fmtdesc description{};
  description.type = bufferType;
  for (;; ++description.index) {
    if (platform.Ioctl(fd.get(), VIDIOC_ENUM_FMT, &description) != 0) {
      lastError = errno;
      break;
    }
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (;; ++size.index) {
      if (platform.Ioctl(fd.get(), VIDIOC_ENUM_FRAMESIZES, &size) != 0) {
        lastError = errno;
        break;
      }
      v4l2_frmivalenum interval{};
      interval.pixel_format = description.pixelformat;
      interval.width = size.discrete.width;
      interval.height = size.discrete.height;
      for (;; ++interval.index) {
        if (platform.Ioctl(fd.get(), VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) {
          lastError = errno;
          break;
        }
        const v4l2_fract& period = interval.discrete;
        OxFormat format{};
        format.index = 0;
        format.width = static_cast<uint16_t>(size.discrete.width);
        format.height = static_cast<uint16_t>(size.discrete.height);
        format.framerate = static_cast<uint16_t>(
            period.numerator == 0 ? 0 : period.denominator / period.numerator);
        format.format = ox::stream::ImageFormatFromFourcc(description.pixelformat);
        list.push_back(format);
      }
    }
  }
  return lastError == EINVAL ? 0 : -1;
}

ox::gst::CapsPtr UVCCameraStreamerLinux::CreateCaps(const OxFormat& format) {
  const int width = format.width;
  const int height = format.height;
  const int rate = format.framerate;
  if (format.format == OX_IMAGE_FORMAT_MJPG) {
    return ox::gst::CapsPtr(gst_caps_new_simple("image/jpeg", "width", G_TYPE_INT, width, "height",
                                                G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION,
                                                rate, 1, nullptr));
  }
  return ox::gst::CapsPtr(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING,
                                              ox::stream::GstFormatName(format.format), "width",
                                              G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                              "framerate", GST_TYPE_FRACTION, rate, 1, nullptr));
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
  const ox::gst::CapsPtr caps = CreateCaps(format);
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
  {
    std::lock_guard lock(frameMutex);
    frameSlot.reset();
    frameReady = false;
  }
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
  std::lock_guard lock(frameMutex);
  frameReady = false;
  frameSlot.reset();
}

GstFlowReturn UVCCameraStreamerLinux::OnNewSample(GstAppSink* sink, gpointer user) {
  auto* self = static_cast<UVCCameraStreamerLinux*>(user);
  ox::gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
  if (!sample) return GST_FLOW_ERROR;
  // Samples that reached the sink before the hand-over was armed are still
  // queued in it, older than the one that raised this call: take them all
  // and keep the newest, or every frame would be handed over a frame late.
  while (GstSample* newer = gst_app_sink_try_pull_sample(sink, 0)) sample.reset(newer);
  {
    std::lock_guard lock(self->frameMutex);
    self->frameSlot.swap(sample);
    self->frameReady = true;
  }
  self->frameCond.notify_all();
  // `sample` now holds the replaced frame and drops it outside the lock.
  return GST_FLOW_OK;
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

  ox::gst::SamplePtr sample;
  {
    std::unique_lock lock(frameMutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!frameCond.wait_until(lock, deadline, [this] { return frameReady.load(); })) {
      return OX_FRAME_TIMEOUT;
    }
    if (!frameSlot) return OX_FRAME_TIMEOUT;
    sample.reset(gst_sample_ref(frameSlot.get()));
    frameReady = false;
  }
  // The copy works on a reference of its own, outside the lock, so that the
  // streaming thread is never held up by it and stores the next frame
  // meanwhile.
  const int result = ProcessGstSampleForGetImage(sample.get(), buffer, capacity, size);
  if (result == OX_FRAME_TOO_SMALL) {
    // The frame stays for a request with a larger buffer, unless a newer one
    // has taken its place meanwhile.
    std::lock_guard lock(frameMutex);
    if (frameSlot.get() == sample.get()) frameReady = true;
  }
  return result;
}

int UVCCameraStreamerLinux::ProcessGstSampleForGetImage(GstSample* sample, uint8_t* buffer,
                                                        size_t capacity, int* size) {
  if (!sample) return OX_FRAME_ERROR;
  GstBuffer* frame = gst_sample_get_buffer(sample);
  if (!frame) {
    OX_ERROR("Failed to get buffer from sample");
    return OX_FRAME_ERROR;
  }
  if (GST_BUFFER_FLAG_IS_SET(frame, GST_BUFFER_FLAG_CORRUPTED)) {
    OX_WARN("Buffer has corruption flag");
    return OX_FRAME_CORRUPTED;
  }
  const ox::gst::ReadMapping mapping(frame);
  if (!mapping.Mapped()) {
    OX_ERROR("Failed to map buffer");
    return OX_FRAME_ERROR;
  }
  // The byte count travels back as an int.
  if (mapping.Size() > static_cast<gsize>(INT_MAX)) {
    OX_ERROR("Frame of {} bytes is too large to deliver", mapping.Size());
    return OX_FRAME_ERROR;
  }
  if (mapping.Size() > capacity) {
    OX_ERROR("Frame of {} bytes does not fit the buffer of {} bytes", mapping.Size(), capacity);
    *size = static_cast<int>(mapping.Size());
    return OX_FRAME_TOO_SMALL;
  }
  std::memcpy(buffer, mapping.Data(), mapping.Size());
  *size = static_cast<int>(mapping.Size());
  return OX_FRAME_OK;
}
