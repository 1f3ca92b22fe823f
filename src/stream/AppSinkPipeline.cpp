#include "stream/AppSinkPipeline.h"

#include <orvanesdk/OxTypes.h>

#include <chrono>
#include <utility>

#include "platform/Platform.h"

namespace ox::stream {
namespace {

// Lets the camera deliver its first frames before the first request.
constexpr std::chrono::milliseconds kSettleAfterStart{300};

// Waits up to `timeout` for an element's error report, or for `until` to
// come first, and logs the report. A live pipeline is PLAYING before any
// frame flows: its start has worked once the first frame has reached the
// sink (ASYNC_DONE) and failed when an element reports an error instead (a
// mode the device refuses, a pipeline the driver finds unprepared); a
// camera that stays silent is given the benefit of the doubt.
bool ErrorReported(GstElement* pipeline, GstMessageType until, GstClockTime timeout) {
  const gst::BusPtr bus(gst_element_get_bus(pipeline));
  const gst::MessagePtr message(gst_bus_timed_pop_filtered(
      bus.get(), timeout, static_cast<GstMessageType>(GST_MESSAGE_ERROR | until)));
  if (!message || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_ERROR) return false;
  GError* error = nullptr;
  gst_message_parse_error(message.get(), &error, nullptr);
  OX_ERROR("{}: {}", GST_OBJECT_NAME(GST_MESSAGE_SRC(message.get())),
           error ? error->message : "unknown error");
  g_clear_error(&error);
  return true;
}

}  // namespace

void AppSinkPipeline::Adopt(gst::ElementPtr built, gst::ElementPtr sink) {
  pipeline = std::move(built);
  appSink = std::move(sink);
}

int AppSinkPipeline::Start(OxCallSite site, const GstAppSinkCallbacks& table, gpointer user) {
  if (!pipeline) {
    OX_ERROR_AT(site, "Pipeline not initialized, please call OxSetFormat first");
    return -1;
  }
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    OX_ERROR_PLAIN("Failed to set pipeline to PLAYING state after format switch.");
    return -1;
  }
  const GstStateChangeReturn result =
      gst_element_get_state(pipeline.get(), nullptr, nullptr, timing.stateChange);
  const bool playing = result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL;
  const bool failed = ErrorReported(
      pipeline.get(), playing ? GST_MESSAGE_ASYNC_DONE : GST_MESSAGE_UNKNOWN, timing.stateChange);
  if (!playing || failed) {
    OX_ERROR_AT(site, "Failed to start streaming");
    return -1;
  }
  if (!appSink) {
    OX_ERROR_AT(site, "AppSink not initialized");
  } else {
    frames.Clear();
    callbacks = table;
    gst_app_sink_set_callbacks(GST_APP_SINK(appSink.get()), &callbacks, user, nullptr);
  }
  platform::Current().SleepFor(kSettleAfterStart);
  return 0;
}

int AppSinkPipeline::Stop(OxCallSite site) {
  if (!pipeline) {
    OX_WARN_AT(site, "Pipeline not initialized (already stopped)");
    return -1;
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  const GstStateChangeReturn result =
      gst_element_get_state(pipeline.get(), nullptr, nullptr, timing.stateChange);
  // Emptied once the streaming thread has stopped, so that no late sample
  // stays behind in the slot.
  frames.Clear();
  appSink.reset();
  pipeline.reset();
  if (result != GST_STATE_CHANGE_SUCCESS) {
    OX_ERROR_AT(site, "Failed to stop streaming");
    return -1;
  }
  return 0;
}

int AppSinkPipeline::CopyNextFrame(OxCallSite site, uint8_t* buffer, size_t capacity, int* size,
                                   uint16_t timeoutMs) {
  if (!pipeline) {
    OX_ERROR_AT(site, "Pipeline not initialized, please call OxSetFormat first");
    return OX_FRAME_ERROR;
  }
  if (!buffer || !size) {
    OX_ERROR_AT(site, "No buffer or size given for the frame");
    return OX_FRAME_ERROR;
  }
  const int state = CheckState(site);
  if (state != OX_FRAME_OK) return state;
  return frames.CopyNext(buffer, capacity, size, std::chrono::milliseconds(timeoutMs));
}

int AppSinkPipeline::CheckState(OxCallSite site) {
  GstState state = GST_STATE_VOID_PENDING;
  const GstStateChangeReturn result =
      gst_element_get_state(pipeline.get(), &state, nullptr, timing.stateChange);
  switch (result) {
    case GST_STATE_CHANGE_FAILURE:
      OX_ERROR_AT(site, "Failed to get pipeline state");
      return OX_FRAME_ERROR;
    case GST_STATE_CHANGE_ASYNC:
      OX_WARN_AT(site, "Pipeline state change is asynchronous");
      return OX_FRAME_TIMEOUT;
    case GST_STATE_CHANGE_NO_PREROLL:
      OX_LOG_AT(site, spdlog::level::info, "Pipeline in live mode (no preroll)");
      break;
    default: break;
  }
  switch (state) {
    case GST_STATE_VOID_PENDING:
      OX_ERROR_AT(site, "Pipeline is GST_STATE_VOID_PENDING");
      return OX_FRAME_TIMEOUT;
    case GST_STATE_NULL: OX_ERROR_AT(site, "Pipeline is GST_STATE_NULL"); return OX_FRAME_ERROR;
    case GST_STATE_READY:
      // Frames may still come once the pipeline goes on to PLAYING.
      OX_ERROR_AT(site, "Pipeline is GST_STATE_READY");
      return OX_FRAME_OK;
    case GST_STATE_PAUSED:
      OX_ERROR_AT(site, "Pipeline is GST_STATE_PAUSED");
      return OX_FRAME_PAUSED;
    case GST_STATE_PLAYING: return OX_FRAME_OK;
    default:
      OX_ERROR_AT(site, "Unexpected state value: {}", static_cast<int>(state));
      return OX_FRAME_ERROR;
  }
}

}  // namespace ox::stream
