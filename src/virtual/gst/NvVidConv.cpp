/*
 * Defines a video filter that converts frames between pixel formats with GstVideoConverter. Both
 * pads accept the same formats, with the NVMM feature or in system memory. TransformCaps offers
 * every format in both memories to the other side. set_info builds a converter for each negotiated
 * pair and transform_frame runs it; stop and finalize free it.
 */
#include "virtual/gst/NvVidConv.h"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <string>

#include "virtual/gst/BoardElementParts.h"
#include "virtual/gst/MemoryCaps.h"

struct OxNvVidConv {
  GstVideoFilter parent;
  GstVideoConverter* converter;  // from the negotiated input to the output, once set
};

struct OxNvVidConvClass {
  GstVideoFilterClass parent_class;
};

namespace ox::virt {
namespace {

G_DEFINE_TYPE(OxNvVidConv, ox_nv_vid_conv, GST_TYPE_VIDEO_FILTER)

// Raw video of the converter's formats, of any size and rate, in NVMM and in
// system memory.
GstCaps* ConverterCaps() {
  const std::string frames = std::string("video/x-raw, format = (string) ") + kNvConverterFormats +
                             ", width = (int) [ 1, MAX ], height = (int) [ 1, MAX ], "
                             "framerate = (fraction) [ 0/1, MAX ]";
  g_autoptr(GstCaps) system = gst_caps_from_string(frames.c_str());
  GstCaps* both = CapsInMemory(system, kNvmmFeature);
  // gst_caps_merge takes both arguments, hence the extra reference on system, which g_autoptr
  // still drops; the NVMM structures come first.
  return gst_caps_merge(both, gst_caps_ref(system));
}

// The same frames in any of the formats and in either memory: the input's
// own memory first.
GstCaps* TransformCaps(GstBaseTransform* converter, GstPadDirection direction, GstCaps* caps,
                       GstCaps* filter) {
  g_autoptr(GstCaps) anyFormat = gst_caps_copy(caps);
  for (guint i = 0; i < gst_caps_get_size(anyFormat); ++i) {
    // Removing format and the colour fields lets any format pair up; width, height and rate stay,
    // so both sides keep the same size and rate.
    gst_structure_remove_fields(gst_caps_get_structure(anyFormat, i), "format", "colorimetry",
                                "chroma-site", nullptr);
  }
  // The unchanged copy comes first so the input's own memory is preferred, then NVMM, then system
  // memory; merge skips structures already covered.
  GstCaps* offered = gst_caps_copy(anyFormat);
  offered = gst_caps_merge(offered, CapsInMemory(anyFormat, kNvmmFeature));
  offered = gst_caps_merge(offered, CapsInMemory(anyFormat, nullptr));
  g_autoptr(GstCaps) padCaps = gst_pad_get_pad_template_caps(
      direction == GST_PAD_SINK ? converter->srcpad : converter->sinkpad);
  // INTERSECT_FIRST keeps offered's order, so the memory preference survives the template.
  GstCaps* result = gst_caps_intersect_full(offered, padCaps, GST_CAPS_INTERSECT_FIRST);
  gst_caps_unref(offered);
  return WithinFilter(result, filter);
}

void DropConverter(OxNvVidConv* self) {
  if (self->converter) gst_video_converter_free(self->converter);
  self->converter = nullptr;
}

gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*, GstVideoInfo* out) {
  auto* self = reinterpret_cast<OxNvVidConv*>(filter);
  // Renegotiation replaces the converter, so the old one is freed first.
  DropConverter(self);
  self->converter = gst_video_converter_new(in, out, nullptr);
  // Returning FALSE when no converter can be made refuses the caps.
  return self->converter != nullptr;
}

GstFlowReturn TransformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
  gst_video_converter_frame(reinterpret_cast<OxNvVidConv*>(filter)->converter, in, out);
  return GST_FLOW_OK;
}

gboolean Stop(GstBaseTransform* converter) {
  // Stop and finalize both free the converter; DropConverter nulls the pointer, so calling both is
  // harmless.
  DropConverter(reinterpret_cast<OxNvVidConv*>(converter));
  return TRUE;
}

void Finalize(GObject* object) {
  DropConverter(reinterpret_cast<OxNvVidConv*>(object));
  G_OBJECT_CLASS(ox_nv_vid_conv_parent_class)->finalize(object);
}

void ox_nv_vid_conv_class_init(OxNvVidConvClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  auto* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(elementClass, "Virtual NVMM video converter",
                                        "Filter/Converter/Video",
                                        "Converts frames between NVMM and system memory and "
                                        "between pixel formats",
                                        "OrvaneSDK");
  g_autoptr(GstCaps) caps = ConverterCaps();
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
  auto* transformClass = GST_BASE_TRANSFORM_CLASS(klass);
  transformClass->transform_caps = TransformCaps;
  transformClass->stop = Stop;
  auto* filterClass = GST_VIDEO_FILTER_CLASS(klass);
  filterClass->set_info = SetInfo;
  filterClass->transform_frame = TransformFrame;
}

void ox_nv_vid_conv_init(OxNvVidConv* self) {
  self->converter = nullptr;
}

}  // namespace

bool RegisterNvConverter() {
  return RegisterElementOnce(kNvConverterFactory, ox_nv_vid_conv_get_type());
}

}  // namespace ox::virt
