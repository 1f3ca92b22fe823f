// "oxvirtualnvvidconv": the virtual board's stand-in for a Jetson's
// "nvvidconv", the converter between NVMM and system-memory frames. It takes
// raw video in either memory and gives it in either, converting between the
// pixel formats below at the same size and rate. Like the hardware converter
// it writes every frame anew, also when nothing changes but the memory.
// NVMM frames are the board's: readable frames under NVMM caps; what it
// writes is system memory.
#pragma once

namespace ox::virt {

inline constexpr const char* kNvConverterFactory = "oxvirtualnvvidconv";

// The pixel formats the converter takes and gives, in GStreamer's names.
inline constexpr const char* kNvConverterFormats =
    "{ UYVY, YUY2, NV12, BGRA, BGRx, BGR, RGB16, RGB }";

// Registers "oxvirtualnvvidconv" with GStreamer, initialising GStreamer
// first if needed. Safe to call any number of times from any thread; true
// when the element can be made.
bool RegisterNvConverter();

}  // namespace ox::virt
