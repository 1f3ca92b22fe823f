// The streamer of a camera: turns its video node into frames for the
// application. Frame calls answer with OX_FRAME_RESULT codes.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <vector>

#include "discovery/CameraInfo.h"

class CameraStreamer {
 public:
  explicit CameraStreamer(const cameraInfo& info) : info(info) {}
  virtual ~CameraStreamer() = default;

  virtual int GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) = 0;
  virtual int GetImageFd(int* /*fd*/, uint16_t /*timeoutMs*/) { return OX_FRAME_ERROR; }
  virtual int ReleaseImageFd(int /*fd*/) { return -1; }
  virtual int GetFormatList(std::vector<OxFormat>& list) = 0;
  virtual int SetFormat(OxFormat format) = 0;
  virtual int StartStreaming() = 0;
  virtual int StopStreaming() = 0;

 protected:
  cameraInfo info;
};
