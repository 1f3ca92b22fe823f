/*
 * Describes a UVC streaming interface's video modes and negotiates among them. The pixel format
 * table gives each known code its enumeration text and bit depths. UvcFormats holds the
 * interface's formats, each with its frame sizes and each size with its frame periods. Enumeration
 * and Try only read that list. Set and SetParameters record the chosen format, frame and interval
 * under a mutex, and Get and GetParameters report them. Choosing a new format resets the interval
 * to the first listed period.
 */
#include "virtual/UvcFormats.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace ox::virt {
namespace {

// A bitsPerPixel of 0 marks a compressed format, and Enumerate and Describe branch on it.
constexpr std::array<PixelFormatInfo, 11> kPixelFormats = {{
    {"YUYV", "YUYV 4:2:2", 16, 16},
    {"UYVY", "UYVY 4:2:2", 16, 16},
    {"MJPG", "Motion-JPEG", 0, 0},
    {"H264", "H.264", 0, 0},
    {"NV12", "Y/UV 4:2:0", 12, 8},
    {"GREY", "8-bit Greyscale", 8, 8},
    {"BGR3", "24-bit BGR 8-8-8", 24, 24},
    {"RGBP", "16-bit RGB 5-6-5", 16, 16},
    {"RGB3", "24-bit RGB 8-8-8", 24, 24},
    {"AR24", "32-bit BGRA 8-8-8-8", 32, 32},
    {"XR24", "32-bit BGRX 8-8-8-8", 32, 32},
}};

// A frame period in the 100 ns units of UVC descriptors.
uint64_t Units(const v4l2_fract& period) {
  // A zero denominator gives the largest possible count, so SetParameters then picks the longest
  // listed period.
  if (period.denominator == 0) return std::numeric_limits<uint64_t>::max();
  // Widening to 64 bits keeps numerator times 10^7 from overflowing. For example, 1/30 s gives
  // 10000000 / 30 = 333333.
  return uint64_t{period.numerator} * 10000000u / period.denominator;
}

void Name(uint8_t (&field)[32], const char* text) {
  // Zeroing first leaves no stale bytes after the text. snprintf cuts longer text to 31 characters
  // plus the terminating NUL.
  std::memset(field, 0, sizeof field);
  std::snprintf(reinterpret_cast<char*>(field), sizeof field, "%s", text);
}

}  // namespace

const PixelFormatInfo* FindPixelFormat(const std::string& fourcc) {
  for (const PixelFormatInfo& info : kPixelFormats) {
    if (fourcc == info.fourcc) return &info;
  }
  return nullptr;
}

// Any string that is not exactly four characters long yields 0, which matches no offered format.
uint32_t FourccCode(const std::string& fourcc) {
  if (fourcc.size() != 4) return 0;
  return v4l2_fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
}

std::string FourccText(uint32_t code) {
  std::string text;
  // The low byte comes first, which undoes v4l2_fourcc's packing, so
  // FourccText(FourccCode("YUYV")) gives back "YUYV".
  for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((code >> shift) & 0xff);
  return text;
}

UvcFormats::UvcFormats(std::vector<StreamFormat> streamFormats)
    : formats(std::move(streamFormats)) {}

const StreamFormat* UvcFormats::FindFormat(uint32_t code) const {
  for (const StreamFormat& format : formats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

int UvcFormats::Enumerate(v4l2_fmtdesc& description) const {
  if (description.index >= formats.size()) return -EINVAL;
  const StreamFormat& format = formats[description.index];
  // Formats with no bit depth are reported as compressed.
  description.flags = format.info->bitsPerPixel == 0 ? V4L2_FMT_FLAG_COMPRESSED : 0;
  Name(description.description, format.info->description);
  description.pixelformat = format.code;
  description.mbus_code = 0;
  std::memset(description.reserved, 0, sizeof description.reserved);
  return 0;
}

int UvcFormats::EnumerationRequest(unsigned long request, void* argument, uint32_t type) const {
  switch (request) {
    case VIDIOC_ENUM_FMT: {
      auto& description = *static_cast<v4l2_fmtdesc*>(argument);
      // Only the format enumeration carries a buffer type. The size and interval records have none
      // to check.
      if (description.type != type) return -EINVAL;
      return Enumerate(description);
    }
    case VIDIOC_ENUM_FRAMESIZES: return EnumerateSizes(*static_cast<v4l2_frmsizeenum*>(argument));
    case VIDIOC_ENUM_FRAMEINTERVALS:
      return EnumerateIntervals(*static_cast<v4l2_frmivalenum*>(argument));
    default: return -ENOTTY;
  }
}

int UvcFormats::EnumerateSizes(v4l2_frmsizeenum& size) const {
  const StreamFormat* format = FindFormat(size.pixel_format);
  if (!format || size.index >= format->frames.size()) return -EINVAL;
  const FrameMode& frame = format->frames[size.index];
  size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
  size.discrete.width = frame.width;
  size.discrete.height = frame.height;
  std::memset(size.reserved, 0, sizeof size.reserved);
  return 0;
}

int UvcFormats::EnumerateIntervals(v4l2_frmivalenum& interval) const {
  const StreamFormat* format = FindFormat(interval.pixel_format);
  if (!format) return -EINVAL;
  // The first frame of the asked size decides the answer. An index past its list answers EINVAL
  // even if a later frame repeats that size.
  for (const FrameMode& frame : format->frames) {
    if (frame.width != interval.width || frame.height != interval.height) continue;
    if (interval.index >= frame.intervals.size()) return -EINVAL;
    interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    interval.discrete = frame.intervals[interval.index];
    std::memset(interval.reserved, 0, sizeof interval.reserved);
    return 0;
  }
  return -EINVAL;
}

UvcFormats::Choice UvcFormats::Closest(v4l2_format& format) const {
  // An unknown code falls back to the interface's default (first) format;
  // the size is the frame with the smallest non-overlapping area.
  Choice choice;
  // If the code is listed twice, the last match wins. If it is not listed at all, the choice stays
  // at format 0.
  for (size_t i = 0; i < formats.size(); ++i) {
    if (formats[i].code == format.fmt.pix.pixelformat) choice.format = i;
  }
  const uint64_t rw = format.fmt.pix.width;
  const uint64_t rh = format.fmt.pix.height;
  uint64_t best = std::numeric_limits<uint64_t>::max();
  const std::vector<FrameMode>& frames = formats[choice.format].frames;
  // The loop stops at an exact size match. For example, asking 1280x720 against a 640x480 frame:
  // overlap 307200, distance 307200 + 921600 − 614400 = 614400. A 1280x720 frame gives 0 and ends
  // the search. On a tie, the earlier frame is kept.
  for (size_t i = 0; i < frames.size() && best != 0; ++i) {
    const uint64_t w = frames[i].width;
    const uint64_t h = frames[i].height;
    const uint64_t overlap = std::min(w, rw) * std::min(h, rh);
    const uint64_t distance = w * h + rw * rh - 2 * overlap;
    if (distance < best) {
      best = distance;
      choice.frame = i;
    }
  }
  return choice;
}

void UvcFormats::Describe(const Choice& choice, v4l2_format& format) const {
  const StreamFormat& stream = formats[choice.format];
  const FrameMode& frame = stream.frames[choice.frame];
  // The whole pix record is cleared, so every field not set below reads 0.
  std::memset(&format.fmt.pix, 0, sizeof format.fmt.pix);
  v4l2_pix_format& pix = format.fmt.pix;
  pix.width = frame.width;
  pix.height = frame.height;
  pix.pixelformat = stream.code;
  pix.field = V4L2_FIELD_NONE;
  // Compressed formats have a lineBitsPerPixel of 0, which gives bytesperline 0. For NV12 at 640
  // wide, 8 × 640 / 8 = 640 bytes per line.
  pix.bytesperline = stream.info->lineBitsPerPixel * frame.width / 8;
  // Compressed frames get the buffer size the camera announces, two bytes
  // per pixel like most webcams; raw frames their exact size.
  pix.sizeimage = stream.info->bitsPerPixel == 0
                      ? frame.width * frame.height * 2
                      : frame.width * frame.height * stream.info->bitsPerPixel / 8;
  pix.colorspace = V4L2_COLORSPACE_SRGB;
}

int UvcFormats::Try(v4l2_format& format) const {
  if (formats.empty()) return -EINVAL;
  // Try negotiates the same way as Set but stores nothing.
  Describe(Closest(format), format);
  return 0;
}

int UvcFormats::Set(v4l2_format& format) {
  if (formats.empty()) return -EINVAL;
  const Choice choice = Closest(format);
  Describe(choice, format);
  // Describe runs before the lock because it reads only the fixed format list.
  std::lock_guard lock(mutex);
  current = choice;
  // A new format starts at its first listed interval.
  currentInterval = 0;
  return 0;
}

int UvcFormats::Get(v4l2_format& format) const {
  if (formats.empty()) return -EINVAL;
  std::lock_guard lock(mutex);
  Describe(current, format);
  return 0;
}

int UvcFormats::GetParameters(v4l2_streamparm& parameters) const {
  if (formats.empty()) return -EINVAL;
  std::lock_guard lock(mutex);
  const uint32_t type = parameters.type;
  // The caller's buffer type survives the clearing. Every other field is rebuilt.
  std::memset(&parameters, 0, sizeof parameters);
  parameters.type = type;
  parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
  parameters.parm.capture.timeperframe =
      formats[current.format].frames[current.frame].intervals[currentInterval];
  return 0;
}

int UvcFormats::SetParameters(v4l2_streamparm& parameters) {
  if (formats.empty()) return -EINVAL;
  {
    std::lock_guard lock(mutex);
    const std::vector<v4l2_fract>& intervals =
        formats[current.format].frames[current.frame].intervals;
    const uint64_t wanted = Units(parameters.parm.capture.timeperframe);
    uint64_t best = std::numeric_limits<uint64_t>::max();
    for (size_t i = 0; i < intervals.size(); ++i) {
      const uint64_t have = Units(intervals[i]);
      const uint64_t distance = have > wanted ? have - wanted : wanted - have;
      // The strict comparison keeps the earlier-listed interval on a tie.
      if (distance < best) {
        best = distance;
        currentInterval = i;
      }
    }
  }
  // The reply carries the interval that was actually chosen, not the one asked for.
  return GetParameters(parameters);
}

}  // namespace ox::virt
