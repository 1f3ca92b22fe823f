// Saving frames as files a person can open.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oxcam {

// Writes one frame of `format` to `path`, chosen by the file's extension:
// ".png" and ".jpg" are encoded by GStreamer (an MJPG frame is written to a
// ".jpg" file as delivered), any other extension receives the frame's bytes
// unchanged. Returns an empty string, or why the file could not be written.
std::string SaveFrame(const std::string& path, const OxFormat& format,
                      const std::vector<uint8_t>& frame);

}  // namespace oxcam
