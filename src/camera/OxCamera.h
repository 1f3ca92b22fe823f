// Root of the camera class tree: keeps the camera's record and, while the
// camera is open, its streamer and control transport.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "camera/control/CameraControl.h"
#include "common/CameraInfo.h"
#include "stream/CameraStreamer.h"

class OxCamera {
 public:
  explicit OxCamera(const cameraInfo& info) : info(info) {}
  virtual ~OxCamera() = default;
  OxCamera(const OxCamera&) = delete;
  OxCamera& operator=(const OxCamera&) = delete;

  // Creates the streamer and the control transport for the camera's
  // interface, replacing any previous ones; 0, or -1 when either is missing.
  virtual int Open();
  virtual int GetFormatList(std::vector<OxFormat>& /*list*/) { return -1; }
  virtual int GetImage(uint8_t* /*buffer*/, int* /*size*/, uint16_t /*timeoutMs*/) {
    return OX_FRAME_ERROR;
  }
  // GetImage into a buffer of `capacity` bytes, which refuses a larger frame
  // with OX_FRAME_TOO_SMALL (CameraStreamer).
  virtual int GetImage(uint8_t* /*buffer*/, size_t /*capacity*/, int* /*size*/,
                       uint16_t /*timeoutMs*/) {
    return OX_FRAME_ERROR;
  }
  virtual int GetImageFd(int* /*fd*/, uint16_t /*timeoutMs*/) { return OX_FRAME_ERROR; }
  virtual int ReleaseImageFd(int /*fd*/) { return -1; }
  virtual int SetFormat(OxFormat /*format*/) { return -1; }
  virtual int StartStreaming() { return -1; }
  virtual int StopStreaming() { return -1; }
  // Drops the streamer and the control transport; the camera can be opened
  // again. Always 0.
  int Close();

  // The record the camera was created with.
  const cameraInfo& Info() const { return info; }

 protected:
  cameraInfo info;
  std::unique_ptr<CameraStreamer> streamer;
  std::shared_ptr<CameraControl> control;

 private:
  std::unique_ptr<CameraStreamer> CreateStreamer() const;
  std::shared_ptr<CameraControl> CreateControl() const;
};
