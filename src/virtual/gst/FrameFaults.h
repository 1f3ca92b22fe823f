// Corruption requests for the frames of the virtual video nodes, set by
// CorruptFrames() and consumed by the sources frame by frame.
#pragma once

#include <string>

namespace ox::virt {

// Whether the next frame of `device` is to be flagged as corrupted; each
// true answer uses up one requested frame.
bool TakeCorruptedFrame(const std::string& device);

}  // namespace ox::virt
