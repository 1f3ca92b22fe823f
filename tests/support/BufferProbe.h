// Watching the buffers that pass a pad of a pipeline's element.
#pragma once

#include <gst/gst.h>

// Calls `callback` with every buffer that passes the element's pad.
inline void AddBufferProbe(GstElement* element, const char* padName, GstPadProbeCallback callback,
                           gpointer user) {
  GstPad* pad = gst_element_get_static_pad(element, padName);
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, callback, user, nullptr);
  gst_object_unref(pad);
}
