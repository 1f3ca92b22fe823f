/*
 * Builds the moving test picture once in the target format, then paints each frame only by copying
 * rectangles. The constructor derives the dot size, scroll step and digit count from the picture
 * size, and paints three ARGB images: the bars, a black box and one white dot. It converts each of
 * them into the target format. Paint copies the bars rotated left by number × step, then
 * PaintCounter stamps the box and one lit dot for each set bit of every digit's glyph. Offsets and
 * sizes are kept even so that subsampled planes stay aligned.
 */
#include "virtual/gst/TestPicture.h"

#include <algorithm>
#include <array>

namespace ox::virt {
namespace {

constexpr int kMaxDigits = 8;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kCellWidth = kGlyphWidth + 1;  // a glyph and the gap after it

// 5x7 digits, one row a byte, the leftmost dot in bit 4.
constexpr std::array<std::array<uint8_t, kGlyphHeight>, 10> kDigits{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

// ARGB colours of the bars, left to right.
constexpr std::array<uint32_t, 8> kBars{0xFFC0C0C0, 0xFFC0C000, 0xFF00C0C0, 0xFF00C000,
                                        0xFFC000C0, 0xFFC00000, 0xFF0000C0, 0xFF101010};

// Clears the lowest bit, rounding down to even (7 → 6), as CopyRectangle needs for 2x2-subsampled
// planes.
int Even(int value) {
  return value & ~1;
}

void PutArgb(guint8* pixel, uint32_t argb) {
  pixel[0] = static_cast<guint8>(argb >> 24);
  pixel[1] = static_cast<guint8>(argb >> 16);
  pixel[2] = static_cast<guint8>(argb >> 8);
  pixel[3] = static_cast<guint8>(argb);
}

// Bars over the top three quarters, a grey ramp below.
void DrawBars(GstVideoFrame& frame) {
  const int width = GST_VIDEO_FRAME_WIDTH(&frame);
  const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  auto* data = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t argb;
      // With height 480, rows 0 to 359 get bars and rows 360 to 479 get the ramp.
      if (y < height * 3 / 4) {
        // Picks the bar as x × 8 / width: at width 640 each bar is 80 pixels wide and x = 639
        // gives index 7; since x < width the index stays below 8.
        argb = kBars[static_cast<size_t>(x) * kBars.size() / width];
      } else {
        // The max keeps a one-pixel-wide picture from dividing by zero; otherwise the grey runs
        // from 0 at the left column to 255 at the right one.
        const uint32_t grey = static_cast<uint32_t>(x) * 255 / std::max(1, width - 1);
        argb = 0xFF000000 | grey << 16 | grey << 8 | grey;
      }
      // ARGB is one packed plane of 4 bytes per pixel, with rows `stride` bytes apart.
      PutArgb(data + y * stride + x * 4, argb);
    }
  }
}

// Converts an ARGB image painted by `draw` into `target`.
template <typename Draw>
bool PaintInto(VideoImage& target, Draw draw) {
  if (!target.Valid()) return false;
  // The drawing functions write 4-byte ARGB pixels into plane 0, so they paint into a same-sized
  // ARGB image that is then converted.
  VideoImage argb(GST_VIDEO_FORMAT_ARGB, GST_VIDEO_FRAME_WIDTH(&target.Frame()),
                  GST_VIDEO_FRAME_HEIGHT(&target.Frame()));
  if (!argb.Valid()) return false;
  draw(argb.Frame());
  return ConvertImage(argb.Frame(), target.Frame());
}

void Fill(GstVideoFrame& frame, uint32_t argb) {
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  auto* data = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  for (int y = 0; y < GST_VIDEO_FRAME_HEIGHT(&frame); ++y) {
    for (int x = 0; x < GST_VIDEO_FRAME_WIDTH(&frame); ++x)
      PutArgb(data + y * stride + x * 4, argb);
  }
}

}  // namespace

// At 640x480: dot = max(2, Even(4)) = 4, step = max(2, Even(5)) = 4, digits = clamp((640 - 12) /
// 24, 0, 8) = 8. The box is then 4 + 8 × 24 = 196 by 36 pixels. The box is sized for at least one
// digit even when digits is 0.
TestPicture::TestPicture(GstVideoFormat format, int width, int height)
    : width(width),
      height(height),
      dot(std::max(2, Even(height / 100))),
      step(std::max(2, Even(width / 120))),
      digits(std::clamp((width - 3 * dot) / (kCellWidth * dot), 0, kMaxDigits)),
      bars(format, width, height),
      box(format, dot + std::max(digits, 1) * kCellWidth * dot, (kGlyphHeight + 2) * dot),
      light(format, dot, dot) {
  // The box sits 2 dots from the corner: it must fit the picture's height.
  if (3 * dot + (kGlyphHeight + 2) * dot > height) digits = 0;
  // Valid only when all three images painted; && stops at the first failure, leaving the rest
  // unpainted.
  valid = PaintInto(bars, DrawBars) &&
          PaintInto(box, [](GstVideoFrame& frame) { Fill(frame, 0xFF000000); }) &&
          PaintInto(light, [](GstVideoFrame& frame) { Fill(frame, 0xFFFFFFFF); });
}

void TestPicture::Paint(GstVideoFrame& frame, uint64_t number) const {
  // At step 4 and width 640, frame 170 gives 680 % 640 = 40, so the bars have moved 40 pixels
  // left.
  const int shift = Even(static_cast<int>(number * step % width));
  // The bars from column `shift` onward go to the left edge, and the first `shift` columns wrap
  // round to the right, so the pattern scrolls without gaps.
  CopyRectangle(bars.Frame(), shift, 0, frame, 0, 0, width - shift, height);
  if (shift > 0) CopyRectangle(bars.Frame(), 0, 0, frame, width - shift, 0, shift, height);
  // Painted after the bars so that the counter lies on top of them.
  PaintCounter(frame, number);
}

void TestPicture::PaintCounter(GstVideoFrame& frame, uint64_t number) const {
  if (digits == 0) return;
  // The box sits 2 dots from the corner, and each glyph sits one dot inside it.
  const int left = 2 * dot;
  const int top = 2 * dot;
  CopyRectangle(box.Frame(), 0, 0, frame, left, top, GST_VIDEO_FRAME_WIDTH(&box.Frame()),
                GST_VIDEO_FRAME_HEIGHT(&box.Frame()));
  uint64_t rest = number;
  // Fills from the rightmost position with the least significant digit. Leading zeros are shown,
  // and digits beyond the count are dropped: with 8 digits, frame 170 reads 00000170.
  for (int position = digits - 1; position >= 0; --position, rest /= 10) {
    const auto& glyph = kDigits[rest % 10];
    const int glyphLeft = left + dot + position * kCellWidth * dot;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Bit 4 is the leftmost column, so 0x10 >> column tests columns 0 to 4 in turn.
        if (!(glyph[row] & (0x10 >> column))) continue;
        // Each lit dot is a dot × dot copy of the white image.
        CopyRectangle(light.Frame(), 0, 0, frame, glyphLeft + column * dot, top + dot + row * dot,
                      dot, dot);
      }
    }
  }
}

}  // namespace ox::virt
