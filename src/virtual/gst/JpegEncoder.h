// Encodes raw frames to JPEG one at a time with GStreamer's jpegenc, as the
// encoder of an MJPG camera does: appsrc ! jpegenc ! appsink.
#pragma once

#include <gst/video/video.h>

namespace ox::virt {

class JpegEncoder {
 public:
  // An encoder for raw frames described by `raw`; Valid() tells whether
  // jpegenc could be set up.
  explicit JpegEncoder(const GstVideoInfo& raw);
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  bool Valid() const { return pipeline != nullptr; }
  // The JPEG image of `frame`, whose reference it takes; nullptr when the
  // encoder fails.
  GstBuffer* Encode(GstBuffer* frame);

 private:
  GstElement* pipeline = nullptr;
  GstElement* input = nullptr;   // owned by the pipeline
  GstElement* output = nullptr;  // owned by the pipeline
};

}  // namespace ox::virt
