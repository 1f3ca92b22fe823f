/*
 * Helpers shared by the board's source and converter elements. Registration runs once per factory
 * name under a process-wide lock. WithinFilter narrows caps for caps queries, and ExposeSourcePad
 * ghosts an inner element's source pad onto the bin that wraps it.
 */
#include "virtual/gst/BoardElementParts.h"

#include <map>
#include <mutex>
#include <string>

namespace ox::virt {

bool RegisterElementOnce(const char* factory, GType type) {
  static std::mutex mutex;
  static std::map<std::string, bool> registered;
  std::lock_guard lock(mutex);
  // A failed registration is remembered too, so later calls return false without trying again.
  const auto known = registered.find(factory);
  if (known != registered.end()) return known->second;
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const bool done = gst_element_register(nullptr, factory, GST_RANK_NONE, type);
  registered.emplace(factory, done);
  return done;
}

GstCaps* WithinFilter(GstCaps* caps, GstCaps* filter) {
  if (!filter) return caps;
  GstCaps* within = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
  gst_caps_unref(caps);
  return within;
}

void ExposeSourcePad(GstBin* bin, GstElement* inner) {
  g_autoptr(GstPad) target = gst_element_get_static_pad(inner, "src");
  GstPadTemplate* outside = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(bin), "src");
  gst_element_add_pad(GST_ELEMENT(bin), gst_ghost_pad_new_from_template("src", target, outside));
}

}  // namespace ox::virt
