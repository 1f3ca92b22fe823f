// Saving frames as files a person can open, and writing any file whole.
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

// Writes `length` bytes to a file beside `path` and renames it over `path`
// only once it is complete, so that a full disk or a killed command never
// leaves a cut file under the final name, nor replaces a good one with it.
// Returns an empty string, or why the file could not be written.
std::string WriteBytes(const std::string& path, const uint8_t* data, size_t length);

// Writes one frame of `format` to `path` as `kind`. Returns an empty string,
// or why the file could not be written.
std::string SaveFrame(const std::string& path, ImageKind kind, const OxFormat& format,
                      const std::vector<uint8_t>& frame);

}  // namespace oxcam
