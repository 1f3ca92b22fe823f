// Owning handles for the GStreamer references the streamers hold: each one
// drops its reference when it goes out of scope, so no early return can leak
// an element, a sample or caps, or leave a buffer mapped.
#pragma once

#include <gst/gst.h>

#include <memory>

namespace ox::gst {

template <typename T, void (*Unref)(T*)>
struct Unreffer {
  void operator()(T* object) const { Unref(object); }
};

inline void UnrefElement(GstElement* element) {
  gst_object_unref(element);
}
inline void UnrefSample(GstSample* sample) {
  gst_sample_unref(sample);
}
inline void UnrefCaps(GstCaps* caps) {
  gst_caps_unref(caps);
}
inline void UnrefMessage(GstMessage* message) {
  gst_message_unref(message);
}
inline void UnrefBus(GstBus* bus) {
  gst_object_unref(bus);
}

using ElementPtr = std::unique_ptr<GstElement, Unreffer<GstElement, UnrefElement>>;
using SamplePtr = std::unique_ptr<GstSample, Unreffer<GstSample, UnrefSample>>;
using CapsPtr = std::unique_ptr<GstCaps, Unreffer<GstCaps, UnrefCaps>>;
using MessagePtr = std::unique_ptr<GstMessage, Unreffer<GstMessage, UnrefMessage>>;
using BusPtr = std::unique_ptr<GstBus, Unreffer<GstBus, UnrefBus>>;

// Takes ownership of a possibly floating element reference (as returned by
// element factories), so that the handle is the one owner.
inline ElementPtr AdoptElement(GstElement* element) {
  return ElementPtr(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

// Adds a reference of its own to an element someone else owns.
inline ElementPtr ShareElement(GstElement* element) {
  return ElementPtr(element ? GST_ELEMENT(gst_object_ref(element)) : nullptr);
}

// A buffer mapped for reading for the lifetime of the object.
class ReadMapping {
 public:
  explicit ReadMapping(GstBuffer* buffer) : buffer(buffer) {
    mapped = gst_buffer_map(buffer, &info, GST_MAP_READ);
  }
  ~ReadMapping() {
    if (mapped) gst_buffer_unmap(buffer, &info);
  }
  ReadMapping(const ReadMapping&) = delete;
  ReadMapping& operator=(const ReadMapping&) = delete;

  bool Mapped() const { return mapped; }
  const guint8* Data() const { return info.data; }
  gsize Size() const { return info.size; }

 private:
  GstBuffer* buffer;
  GstMapInfo info{};
  bool mapped = false;
};

}  // namespace ox::gst
