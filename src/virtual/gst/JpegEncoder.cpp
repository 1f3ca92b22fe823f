/*
 * Builds a private appsrc, jpegenc, appsink pipeline, set to PLAYING once in the constructor. Each
 * frame is pushed through it in turn and the encoded sample pulled back with a timeout. pipeline
 * stays null when any element, link or state change fails; Valid reports that and Encode then
 * answers nullptr.
 */
#include "virtual/gst/JpegEncoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <initializer_list>

namespace ox::virt {
namespace {

// An encoder that has not answered in this time has failed.
constexpr GstClockTime kEncodeTimeout = 5 * GST_SECOND;

}  // namespace

JpegEncoder::JpegEncoder(const GstVideoInfo& raw) {
  g_autoptr(GstElement) bin = gst_pipeline_new("oxvirtualsrc-jpeg");
  GstElement* source = gst_element_factory_make("appsrc", "raw");
  GstElement* encoder = gst_element_factory_make("jpegenc", "encoder");
  GstElement* sink = gst_element_factory_make("appsink", "jpeg");
  if (!bin || !source || !encoder || !sink) {
    // Elements that were made are still floating: sink and drop them.
    for (GstElement* element : {source, encoder, sink}) {
      if (element) gst_object_unref(gst_object_ref_sink(element));
    }
    return;
  }
  gst_bin_add_many(GST_BIN(bin), source, encoder, sink, nullptr);
  // The elements now belong to bin, so the g_autoptr unref on this return frees them with it.
  if (!gst_element_link_many(source, encoder, sink, nullptr)) return;

  g_autoptr(GstCaps) caps = gst_video_info_to_caps(&raw);
  g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
  // Without sync the sink hands each JPEG over as soon as it exists instead of waiting on its
  // timestamp.
  g_object_set(sink, "sync", FALSE, nullptr);
  if (gst_element_set_state(bin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(bin, GST_STATE_NULL);
    return;
  }
  pipeline = static_cast<GstElement*>(g_steal_pointer(&bin));
  input = source;
  output = sink;
}

JpegEncoder::~JpegEncoder() {
  if (!pipeline) return;
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

GstBuffer* JpegEncoder::Encode(GstBuffer* frame) {
  if (!pipeline) {
    gst_buffer_unref(frame);
    return nullptr;
  }
  // appsrc takes the frame's reference even when the push fails, so nothing is unreffed here.
  if (gst_app_src_push_buffer(GST_APP_SRC(input), frame) != GST_FLOW_OK) return nullptr;
  g_autoptr(GstSample) sample = gst_app_sink_try_pull_sample(GST_APP_SINK(output), kEncodeTimeout);
  if (!sample) return nullptr;
  GstBuffer* jpeg = gst_sample_get_buffer(sample);
  // The sample owns the buffer, so a reference is taken before g_autoptr drops the sample.
  return jpeg ? gst_buffer_ref(jpeg) : nullptr;
}

}  // namespace ox::virt
