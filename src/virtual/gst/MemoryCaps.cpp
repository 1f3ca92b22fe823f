#include "virtual/gst/MemoryCaps.h"

namespace ox::virt {

GstCaps* CapsInMemory(const GstCaps* caps, const char* feature) {
  GstCaps* copy = gst_caps_copy(caps);
  for (guint i = 0; i < gst_caps_get_size(copy); ++i) {
    // No features at all is system memory.
    gst_caps_set_features(copy, i, feature ? gst_caps_features_new(feature, nullptr) : nullptr);
  }
  return copy;
}

}  // namespace ox::virt
