// A GStreamer pipeline that ends in an application sink, with the board's
// capture sources given the installed board, for the tests of
// oxvirtualsrc.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <string>

#include "platform/Platform.h"
#include "virtual/gst/OxVirtualSrc.h"

namespace ox::virt {

inline constexpr GstClockTime kWait = 10 * GST_SECOND;

// A pipeline "<source> ! <rest> ! appsink name=sink" on the installed board,
// torn down with the object.
class Pipeline {
 public:
  explicit Pipeline(const std::string& description) {
    GError* error = nullptr;
    pipeline = gst_parse_launch((description + " ! appsink name=sink sync=false").c_str(), &error);
    if (error) {
      parseError = error->message;
      g_error_free(error);
    }
    if (!pipeline) return;
    sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstIterator* sources =
        gst_bin_iterate_all_by_element_factory_name(GST_BIN(pipeline), kVirtualSourceFactory);
    gst_iterator_foreach(
        sources,
        [](const GValue* source, gpointer) {
          SetSourceBoard(GST_ELEMENT(g_value_get_object(source)), platform::Current());
        },
        nullptr);
    gst_iterator_free(sources);
  }
  ~Pipeline() {
    if (sink) gst_object_unref(sink);
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }

  GstStateChangeReturn Play() { return gst_element_set_state(pipeline, GST_STATE_PLAYING); }
  GstStateChangeReturn Pause() { return gst_element_set_state(pipeline, GST_STATE_PAUSED); }

  // The next frame, or nullptr when the stream ended or failed.
  GstSample* Pull() { return gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kWait); }

  // The text of the error the pipeline posted, or "".
  std::string Error() {
    g_autoptr(GstBus) bus = gst_element_get_bus(pipeline);
    g_autoptr(GstMessage) message = gst_bus_timed_pop_filtered(bus, kWait, GST_MESSAGE_ERROR);
    if (!message) return "";
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = std::string(error->message) + " | " + (debug ? debug : "");
    g_error_free(error);
    g_free(debug);
    return text;
  }

  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr;
  std::string parseError;
};

}  // namespace ox::virt
