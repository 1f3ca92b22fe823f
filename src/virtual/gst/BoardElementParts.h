// What the board's GStreamer stand-ins share: their registration in the
// process, the caps filter of a caps query, and the source pad of a bin
// that wraps another source.
#pragma once

#include <gst/gst.h>

namespace ox::virt {

// Registers `type` as the element `factory` with GStreamer in this process,
// initialising GStreamer first if needed; later calls answer the first
// one's result. Safe from any thread.
bool RegisterElementOnce(const char* factory, GType type);

// `caps` (taken) within `filter`, in the filter's order; `caps` alone
// without a filter.
GstCaps* WithinFilter(GstCaps* caps, GstCaps* filter);

// Gives `bin` the source pad "src" of its class's template, with the source
// pad of `inner`, an element in it, behind it.
void ExposeSourcePad(GstBin* bin, GstElement* inner);

}  // namespace ox::virt
