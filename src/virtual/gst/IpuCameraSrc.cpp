/*
 * A GstBin that wraps one inner capture source and exposes that source's src pad as its own. On
 * NULL to READY the sensor index and the board given by SetIpuCameraSourceBoard are turned by
 * FindIpuCaptureNode into a /dev node, which becomes the inner source's "device". A missing board
 * or node fails the change with an element error before the bin's own state change runs, so
 * SetIpuCameraSourceBoard has to come first.
 */
#include "virtual/gst/IpuCameraSrc.h"

#include "virtual/gst/BoardElementParts.h"
#include "virtual/gst/IpuSensorConfig.h"
#include "virtual/gst/OxVirtualSrc.h"

struct OxIpuCameraSrc {
  GstBin parent;
  GstElement* source;             // owned by the bin
  gint sensor;                    // "device-name", read and written atomically
  ox::platform::Platform* board;  // once given
};

struct OxIpuCameraSrcClass {
  GstBinClass parent_class;
};

namespace ox::virt {
namespace {

G_DEFINE_TYPE(OxIpuCameraSrc, ox_ipu_camera_src, GST_TYPE_BIN)

enum Property { kPropertyNone, kPropertyDeviceName };

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id == kPropertyDeviceName) {
    // Only stored here; the index is looked up on the change to READY, so a later change has no
    // effect until the next NULL to READY.
    g_atomic_int_set(&reinterpret_cast<OxIpuCameraSrc*>(object)->sensor, g_value_get_int(value));
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id == kPropertyDeviceName) {
    g_value_set_int(value, g_atomic_int_get(&reinterpret_cast<OxIpuCameraSrc*>(object)->sensor));
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

// NULL -> READY: the sensor's capture node becomes the inner source's node.
bool ChooseNode(OxIpuCameraSrc* self) {
  const int sensor = g_atomic_int_get(&self->sensor);
  if (!self->board) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("No virtual board to find camera %d on.", sensor),
                      (nullptr));
    return false;
  }
  // On any failure FindIpuCaptureNode returns an empty device with a reason, which goes into the
  // error's debug text.
  const IpuCaptureNode node = FindIpuCaptureNode(*self->board, sensor);
  if (node.device.empty()) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("Camera %d is not available.", sensor),
                      ("%s", node.reason.c_str()));
    return false;
  }
  g_object_set(self->source, "device", node.device.c_str(), nullptr);
  return true;
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  auto* self = reinterpret_cast<OxIpuCameraSrc*>(element);
  // Failing before chaining up leaves the bin and its inner source in NULL.
  if (transition == GST_STATE_CHANGE_NULL_TO_READY && !ChooseNode(self)) {
    return GST_STATE_CHANGE_FAILURE;
  }
  return GST_ELEMENT_CLASS(ox_ipu_camera_src_parent_class)->change_state(element, transition);
}

void ox_ipu_camera_src_class_init(OxIpuCameraSrcClass* klass) {
  auto* objectClass = G_OBJECT_CLASS(klass);
  objectClass->set_property = SetProperty;
  objectClass->get_property = GetProperty;
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  // Any int: an index the configuration has no sensor for fails to start.
  g_object_class_install_property(
      objectClass, kPropertyDeviceName,
      g_param_spec_int("device-name", "Device name",
                       "Index of the camera sensor in the sensor configuration", G_MININT, G_MAXINT,
                       0, flags));

  auto* elementClass = GST_ELEMENT_CLASS(klass);
  elementClass->change_state = ChangeState;
  gst_element_class_set_static_metadata(elementClass, "Virtual IPU6 camera source", "Source/Video",
                                        "Frames of a virtual board's IPU6 camera sensor",
                                        "OrvaneSDK");
  g_autoptr(GstCaps) raw = gst_caps_from_string("video/x-raw");
  gst_element_class_add_pad_template(elementClass,
                                     gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, raw));
}

void ox_ipu_camera_src_init(OxIpuCameraSrc* self) {
  self->sensor = 0;
  self->board = nullptr;
  // The bin takes the inner source's floating reference, so self->source holds no reference of its
  // own.
  self->source = gst_element_factory_make(kVirtualSourceFactory, "source");
  gst_bin_add(GST_BIN(self), self->source);
  ExposeSourcePad(GST_BIN(self), self->source);
}

}  // namespace

bool RegisterIpuCameraSource() {
  // The inner source's factory is registered first because init makes one by that name.
  return RegisterVirtualSource() &&
         RegisterElementOnce(kIpuCameraSourceFactory, ox_ipu_camera_src_get_type());
}

bool SetIpuCameraSourceBoard(GstElement* source, platform::Platform& board) {
  // The type check keeps the cast below from reaching another element's struct.
  if (!G_TYPE_CHECK_INSTANCE_TYPE(source, ox_ipu_camera_src_get_type())) return false;
  auto* self = reinterpret_cast<OxIpuCameraSrc*>(source);
  self->board = &board;
  // The inner source streams the node, so it gets the board too; its answer is the result.
  return SetSourceBoard(self->source, board);
}

}  // namespace ox::virt
