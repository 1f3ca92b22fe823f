// Streamer of a USB (UVC) camera: lists the node's video modes through V4L2
// and delivers frames from a v4l2src ! capsfilter ! appsink pipeline.
//
// GStreamer's streaming thread stores each new sample in the pipeline's
// frame slot (OnNewSample); the application's thread waits for it and
// copies it out (GetImage).
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <linux/videodev2.h>

#include "platform/UniqueFd.h"
#include "stream/AppSinkPipeline.h"
#include "stream/CameraStreamer.h"
#include "stream/GstHandles.h"

class UVCCameraStreamerLinux : public CameraStreamer {
 public:
  explicit UVCCameraStreamerLinux(const cameraInfo& info);
  ~UVCCameraStreamerLinux() override;
  UVCCameraStreamerLinux(const UVCCameraStreamerLinux&) = delete;
  UVCCameraStreamerLinux& operator=(const UVCCameraStreamerLinux&) = delete;

  using CameraStreamer::GetImage;
  int GetImage(uint8_t* buffer, size_t capacity, int* size, uint16_t timeoutMs) override;
  int GetFormatList(std::vector<OxFormat>& list) override;
  int SetFormat(OxFormat format) override;
  int StartStreaming() override;
  int StopStreaming() override;

  // The caps a format is captured with, at `framerate`/1.
  static ox::gst::CapsPtr CreateCaps(const OxFormat& format);
  // The same at the frame period `interval` (numerator above 0), such as a
  // node lists it: 2/15 for 7.5 frames per second.
  static ox::gst::CapsPtr CreateCaps(const OxFormat& format, const v4l2_fract& interval);
  // Samples the application sink queues before it drops the oldest.
  static constexpr unsigned kSinkQueueDepth = 2;

  // Application-sink callbacks, run on GStreamer's streaming thread; the
  // user data is the streamer.
  static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer user);
  static GstFlowReturn OnNewPreroll(GstAppSink* sink, gpointer user);
  static void OnEOS(GstAppSink* sink, gpointer user);

 private:
  ox::platform::UniqueFd fd;  // the video node, for the format list
  ox::stream::AppSinkPipeline pipeline;
  cameraInfo deviceInfo;
};
