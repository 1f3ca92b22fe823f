// Saving frames as files a person can open.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oxcam {

// What a file receives, chosen by its extension (in any case): ".png" and
// ".jpg"/".jpeg" an image encoded by GStreamer (an MJPG frame is written to
// a JPEG file as delivered), ".raw" and ".yuv" the frame's bytes unchanged.
enum class ImageKind { Png, Jpeg, Raw };
std::optional<ImageKind> ImageKindOf(const std::string& path);
// The extensions ImageKindOf knows, for messages.
extern const char* const kImageExtensions;

// Writes one frame of `format` to `path` as `kind`. Returns an empty string,
// or why the file could not be written.
std::string SaveFrame(const std::string& path, ImageKind kind, const OxFormat& format,
                      const std::vector<uint8_t>& frame);

}  // namespace oxcam
