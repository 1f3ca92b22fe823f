// The streamer of a camera: turns its video node into frames for the
// application. Frame calls answer with OX_FRAME_RESULT codes.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/CameraInfo.h"

class CameraStreamer {
 public:
  // Capacity of a caller's buffer whose size was not stated.
  static constexpr size_t kUnstatedCapacity = SIZE_MAX;

  explicit CameraStreamer(const cameraInfo& info) : info(info) {}
  virtual ~CameraStreamer() = default;

  // Copies one frame into a buffer that must hold the largest frame of the
  // selected format.
  virtual int GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) {
    return GetImage(buffer, kUnstatedCapacity, size, timeoutMs);
  }
  // Copies one frame into a buffer of `capacity` bytes; a larger frame is
  // refused with OX_FRAME_TOO_SMALL, nothing is copied, `size` receives the
  // frame's length and the frame stays available to the next call (unless a
  // newer one replaces it first).
  virtual int GetImage(uint8_t* buffer, size_t capacity, int* size, uint16_t timeoutMs) = 0;
  virtual int GetImageFd(int* /*fd*/, uint16_t /*timeoutMs*/) { return OX_FRAME_ERROR; }
  virtual int ReleaseImageFd(int /*fd*/) { return -1; }
  virtual int GetFormatList(std::vector<OxFormat>& list) = 0;
  virtual int SetFormat(OxFormat format) = 0;
  virtual int StartStreaming() = 0;
  virtual int StopStreaming() = 0;

 protected:
  cameraInfo info;
};
