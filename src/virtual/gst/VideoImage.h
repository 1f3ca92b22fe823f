// A raw video image in its own buffer, mapped for the lifetime of the
// object: the building block the test picture is painted from.
#pragma once

#include <gst/video/video.h>

namespace ox::virt {

class VideoImage {
 public:
  // An image of `format` and the given size; Valid() tells whether it could
  // be allocated and mapped.
  VideoImage(GstVideoFormat format, int width, int height);
  ~VideoImage();
  VideoImage(const VideoImage&) = delete;
  VideoImage& operator=(const VideoImage&) = delete;

  bool Valid() const { return mapped; }
  GstVideoFrame& Frame() { return frame; }
  const GstVideoFrame& Frame() const { return frame; }

 private:
  GstBuffer* buffer = nullptr;
  GstVideoFrame frame{};
  bool mapped = false;
};

// Copies a `width` x `height` rectangle at (fromX, fromY) of `from` to
// (toX, toY) of `to`, plane by plane. Both frames have the same format;
// coordinates and sizes are even so that subsampled planes stay aligned.
void CopyRectangle(const GstVideoFrame& from, int fromX, int fromY, GstVideoFrame& to, int toX,
                   int toY, int width, int height);

// Converts `from` into `to` (any sizes of the same dimensions, any formats).
bool ConvertImage(const GstVideoFrame& from, GstVideoFrame& to);

}  // namespace ox::virt
