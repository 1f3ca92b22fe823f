/*
 * Defines two GObject types. One is a pass-through base transform that only changes the caps
 * feature between its pads. The other is a bin that links the inner capture source to that
 * transform and exposes the transform's src pad; the bin forwards its "device" property to the
 * inner source. Buffers flow through untouched and only negotiation differs: UYVY frames in system
 * memory on the inner side, the same frames with the NVMM memory feature outside.
 */
#include "virtual/gst/NvCameraSrc.h"

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

#include "virtual/gst/BoardElementParts.h"
#include "virtual/gst/MemoryCaps.h"
#include "virtual/gst/OxVirtualSrc.h"

// The label: a pass-through element whose source pad offers what its sink
// pad receives, in NVMM caps.
struct OxNvmmLabel {
  GstBaseTransform parent;
};

struct OxNvmmLabelClass {
  GstBaseTransformClass parent_class;
};

// The camera source: the board's capture source and the label, in a bin.
struct OxNvCameraSrc {
  GstBin parent;
  GstElement* source;  // owned by the bin
};

struct OxNvCameraSrcClass {
  GstBinClass parent_class;
};

namespace ox::virt {
namespace {

constexpr const char* kFrameCaps = "video/x-raw, format = (string) UYVY";
constexpr const char* kNvmmFrameCaps = "video/x-raw(memory:NVMM), format = (string) UYVY";

G_DEFINE_TYPE(OxNvmmLabel, ox_nvmm_label, GST_TYPE_BASE_TRANSFORM)

GstCaps* LabelCaps(GstBaseTransform* label, GstPadDirection direction, GstCaps* caps,
                   GstCaps* filter) {
  // Caps from the sink pad travel downstream and gain the NVMM feature; caps asked from the src
  // side lose it. For example, sink caps video/x-raw, UYVY, 640x480 become
  // video/x-raw(memory:NVMM), UYVY, 640x480 before meeting the src template.
  const bool downstream = direction == GST_PAD_SINK;
  g_autoptr(GstCaps) relabelled = CapsInMemory(caps, downstream ? kNvmmFeature : nullptr);
  g_autoptr(GstCaps) offered =
      gst_pad_get_pad_template_caps(downstream ? label->srcpad : label->sinkpad);
  // Intersecting with the other pad's template drops any format but UYVY.
  return WithinFilter(gst_caps_intersect(relabelled, offered), filter);
}

void ox_nvmm_label_class_init(OxNvmmLabelClass* klass) {
  auto* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(elementClass, "NVMM label", "Filter/Video",
                                        "Labels frames as NVMM buffers", "OrvaneSDK");
  g_autoptr(GstCaps) frames = gst_caps_from_string(kFrameCaps);
  g_autoptr(GstCaps) nvmmFrames = gst_caps_from_string(kNvmmFrameCaps);
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, frames));
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, nvmmFrames));
  GST_BASE_TRANSFORM_CLASS(klass)->transform_caps = LabelCaps;
}

void ox_nvmm_label_init(OxNvmmLabel* self) {
  // Pass-through: each buffer leaves as it arrived, with no copy or mapping.
  gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

G_DEFINE_TYPE(OxNvCameraSrc, ox_nv_camera_src, GST_TYPE_BIN)

enum Property { kPropertyNone, kPropertyDevice };

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  auto* self = reinterpret_cast<OxNvCameraSrc*>(object);
  if (id == kPropertyDevice) {
    // The bin has no device of its own; reads and writes go straight to the inner source, so the
    // value read is the inner source's.
    g_object_set_property(G_OBJECT(self->source), "device", value);
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  auto* self = reinterpret_cast<OxNvCameraSrc*>(object);
  if (id == kPropertyDevice) {
    g_object_get_property(G_OBJECT(self->source), "device", value);
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void ox_nv_camera_src_class_init(OxNvCameraSrcClass* klass) {
  auto* objectClass = G_OBJECT_CLASS(klass);
  objectClass->set_property = SetProperty;
  objectClass->get_property = GetProperty;
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  g_object_class_install_property(
      objectClass, kPropertyDevice,
      g_param_spec_string("device", "Device", "Video node", "/dev/video0", flags));

  auto* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(elementClass, "Virtual NVMM camera source", "Source/Video",
                                        "Frames of a virtual board's video node in NVMM buffers",
                                        "OrvaneSDK");
  g_autoptr(GstCaps) nvmmFrames = gst_caps_from_string(kNvmmFrameCaps);
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, nvmmFrames));
}

void ox_nv_camera_src_init(OxNvCameraSrc* self) {
  self->source = gst_element_factory_make(kVirtualSourceFactory, "source");
  // Made by type, not by factory name, so the label needs no registration of its own.
  GstElement* label = GST_ELEMENT(g_object_new(ox_nvmm_label_get_type(), "name", "nvmm", nullptr));
  gst_bin_add_many(GST_BIN(self), self->source, label, nullptr);
  // Inner source then label; the bin's pad is ghosted onto the label's src, so frames always pass
  // through the label.
  gst_element_link(self->source, label);
  ExposeSourcePad(GST_BIN(self), label);
}

}  // namespace

bool RegisterNvCameraSource() {
  // The inner source is registered first because init makes one by factory name.
  return RegisterVirtualSource() &&
         RegisterElementOnce(kNvCameraSourceFactory, ox_nv_camera_src_get_type());
}

}  // namespace ox::virt
