// The video modes of a UVC streaming interface and the format negotiation
// uvcvideo performs on them: discrete frame sizes per pixel format,
// discrete frame intervals per size, the closest size for a requested one,
// the closest interval for a requested frame period.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ox::virt {

// What the kernel knows of a pixel format code.
struct PixelFormatInfo {
  const char* fourcc;
  const char* description;    // VIDIOC_ENUM_FMT's text
  unsigned bitsPerPixel;      // 0 for compressed formats
  unsigned lineBitsPerPixel;  // bits per pixel of the first plane's lines
};

// Looks a pixel format up by its four-character code ("YUYV", "MJPG"...).
const PixelFormatInfo* FindPixelFormat(const std::string& fourcc);
uint32_t FourccCode(const std::string& fourcc);
std::string FourccText(uint32_t code);

struct FrameMode {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<v4l2_fract> intervals;  // frame periods, reduced, fastest first as listed
};

struct StreamFormat {
  uint32_t code = 0;  // V4L2 pixel format
  const PixelFormatInfo* info = nullptr;
  std::vector<FrameMode> frames;
};

class UvcFormats {
 public:
  explicit UvcFormats(std::vector<StreamFormat> formats);

  // Each answers 0 or a negative errno, as the driver does (EINVAL past the
  // last index or for a code or size the interface does not offer). The
  // buffer type has been checked by the node.
  int Enumerate(v4l2_fmtdesc& description) const;
  // VIDIOC_ENUM_FMT (for buffer type `type` only), ENUM_FRAMESIZES and
  // ENUM_FRAMEINTERVALS; -ENOTTY for any other request.
  int EnumerationRequest(unsigned long request, void* argument, uint32_t type) const;
  int EnumerateSizes(v4l2_frmsizeenum& size) const;
  int EnumerateIntervals(v4l2_frmivalenum& interval) const;
  int Try(v4l2_format& format) const;
  int Set(v4l2_format& format);
  int Get(v4l2_format& format) const;
  int GetParameters(v4l2_streamparm& parameters) const;
  int SetParameters(v4l2_streamparm& parameters);

  const std::vector<StreamFormat>& Formats() const { return formats; }

 private:
  struct Choice {
    size_t format = 0;
    size_t frame = 0;
  };
  const StreamFormat* FindFormat(uint32_t code) const;
  Choice Closest(v4l2_format& format) const;
  void Describe(const Choice& choice, v4l2_format& format) const;

  std::vector<StreamFormat> formats;
  mutable std::mutex mutex;
  Choice current;
  size_t currentInterval = 0;
};

}  // namespace ox::virt
