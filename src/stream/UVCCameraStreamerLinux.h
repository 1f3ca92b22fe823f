// Streamer of a USB (UVC) camera: lists the node's video modes through V4L2
// and delivers frames from a v4l2src ! capsfilter ! appsink pipeline.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "stream/CameraStreamer.h"

class UVCCameraStreamerLinux : public CameraStreamer {
 public:
  explicit UVCCameraStreamerLinux(const cameraInfo& info);
  ~UVCCameraStreamerLinux() override;
  UVCCameraStreamerLinux(const UVCCameraStreamerLinux&) = delete;
  UVCCameraStreamerLinux& operator=(const UVCCameraStreamerLinux&) = delete;

  int GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) override;
  int GetFormatList(std::vector<OxFormat>& list) override;
  int SetFormat(OxFormat format) override;
  int StartStreaming() override;
  int StopStreaming() override;

 private:
  int fd = -1;
  cameraInfo deviceInfo;
};
