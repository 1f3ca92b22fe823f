// Caps of raw video in the memory a Jetson's camera and converter elements
// exchange: "memory:NVMM" (the hardware buffers of the video image
// compositor) beside plain system memory.
#pragma once

#include <gst/gst.h>

namespace ox::virt {

inline constexpr const char* kNvmmFeature = "memory:NVMM";

// A copy of `caps` whose every structure is in `feature`'s memory, or in
// system memory when `feature` is null.
GstCaps* CapsInMemory(const GstCaps* caps, const char* feature);

}  // namespace ox::virt
