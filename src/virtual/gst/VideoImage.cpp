/*
 * Each VideoImage allocates a buffer of the size its format needs and keeps it mapped as a frame
 * until destruction, so callers can write plane data directly. CopyRectangle moves byte rows plane
 * by plane between two frames of one format. ConvertImage runs a GstVideoConverter built and freed
 * within the call.
 */
#include "virtual/gst/VideoImage.h"

#include <cstring>

namespace ox::virt {

VideoImage::VideoImage(GstVideoFormat format, int width, int height) {
  GstVideoInfo info;
  // On a format or size GStreamer cannot describe, buffer stays null and mapped false, so Valid()
  // is false and the destructor does nothing.
  if (!gst_video_info_set_format(&info, format, width, height)) return;
  buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  if (!buffer) return;
  // If mapping fails the buffer is still owned and gets unreffed in the destructor.
  mapped = gst_video_frame_map(&frame, &info, buffer, GST_MAP_READWRITE);
}

VideoImage::~VideoImage() {
  // Unmaps the frame before dropping the buffer it maps.
  if (mapped) gst_video_frame_unmap(&frame);
  if (buffer) gst_buffer_unref(buffer);
}

void CopyRectangle(const GstVideoFrame& from, int fromX, int fromY, GstVideoFrame& to, int toX,
                   int toY, int width, int height) {
  // The layout is taken from `to`; `from` is assumed to share its format.
  const GstVideoFormatInfo* format = to.info.finfo;
  for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&to); ++plane) {
    // The first component stored in the plane gives its subsampling and the
    // bytes per (macro)pixel step.
    guint component = 0;
    while (GST_VIDEO_FORMAT_INFO_PLANE(format, component) != plane) ++component;
    const int wSub = GST_VIDEO_FORMAT_INFO_W_SUB(format, component);
    const int hSub = GST_VIDEO_FORMAT_INFO_H_SUB(format, component);
    const int pixelStride = GST_VIDEO_FORMAT_INFO_PSTRIDE(format, component);
    const int fromStride = GST_VIDEO_FRAME_PLANE_STRIDE(&from, plane);
    const int toStride = GST_VIDEO_FRAME_PLANE_STRIDE(&to, plane);
    // GST_VIDEO_SUB_SCALE divides by 2^sub, rounding up. In a 4:2:0 chroma plane, x = 10 becomes
    // byte offset 5 × pixelStride.
    const auto* source = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&from, plane)) +
                         GST_VIDEO_SUB_SCALE(hSub, fromY) * fromStride +
                         GST_VIDEO_SUB_SCALE(wSub, fromX) * pixelStride;
    auto* target = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&to, plane)) +
                   GST_VIDEO_SUB_SCALE(hSub, toY) * toStride +
                   GST_VIDEO_SUB_SCALE(wSub, toX) * pixelStride;
    // In a 4:2:0 chroma plane a width of 8 pixels copies 4 × pixelStride bytes per row, over half
    // as many rows.
    const size_t rowBytes = GST_VIDEO_SUB_SCALE(wSub, width) * pixelStride;
    const int rows = GST_VIDEO_SUB_SCALE(hSub, height);
    for (int row = 0; row < rows; ++row) {
      std::memcpy(target + row * toStride, source + row * fromStride, rowBytes);
    }
  }
}

bool ConvertImage(const GstVideoFrame& from, GstVideoFrame& to) {
  GstVideoConverter* converter =
      gst_video_converter_new(const_cast<GstVideoInfo*>(&from.info), &to.info, nullptr);
  // Returns false when GStreamer has no conversion between the two infos.
  if (!converter) return false;
  gst_video_converter_frame(converter, &from, &to);
  gst_video_converter_free(converter);
  return true;
}

}  // namespace ox::virt
