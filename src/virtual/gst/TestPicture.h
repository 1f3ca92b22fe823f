// The picture a virtual camera shows: colour bars over a grey ramp that move
// left a step every frame, and the frame counter in the top-left corner, so
// that a viewer (or a test) sees at once whether frames are fresh, skipped or
// repeated.
#pragma once

#include <gst/video/video.h>

#include <cstdint>

#include "virtual/gst/VideoImage.h"

namespace ox::virt {

class TestPicture {
 public:
  TestPicture(GstVideoFormat format, int width, int height);
  TestPicture(const TestPicture&) = delete;
  TestPicture& operator=(const TestPicture&) = delete;

  bool Valid() const { return valid; }
  // Paints frame `number` into `frame`, a frame of this format and size.
  void Paint(GstVideoFrame& frame, uint64_t number) const;

 private:
  void PaintCounter(GstVideoFrame& frame, uint64_t number) const;

  int width;
  int height;
  int dot;     // side of one dot of a digit, in pixels
  int step;    // how far the bars move each frame, in pixels
  int digits;  // counter digits that fit the picture
  VideoImage bars;
  VideoImage box;    // the counter's dark background
  VideoImage light;  // one lit dot
  bool valid = false;
};

}  // namespace ox::virt
