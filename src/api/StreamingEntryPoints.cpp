/*
 * Open, format, streaming and frame entry points that every camera answers. Each passes the handle
 * through WithCamera, which logs an empty handle under the entry point's name. Frame reads fail
 * with OX_FRAME_ERROR and the rest with -1; otherwise the camera's result is returned unchanged.
 */
#include <orvanesdk/OxApi.h>

#include "api/EntryFrame.h"

using ox::api::WithCamera;

int OxOpen(std::shared_ptr<OxCamera> camera) {
  return WithCamera(__func__, camera, [](OxCamera& c) { return c.Open(); });
}

int OxClose(std::shared_ptr<OxCamera> camera) {
  return WithCamera(__func__, camera, [](OxCamera& c) { return c.Close(); });
}

int OxGetFormatList(std::shared_ptr<OxCamera> camera, std::vector<OxFormat>& formats) {
  return WithCamera(__func__, camera, [&](OxCamera& c) { return c.GetFormatList(formats); });
}

int OxSetFormat(std::shared_ptr<OxCamera> camera, OxFormat format) {
  return WithCamera(__func__, camera, [&](OxCamera& c) { return c.SetFormat(format); });
}

int OxStartStreaming(std::shared_ptr<OxCamera> camera) {
  return WithCamera(__func__, camera, [](OxCamera& c) { return c.StartStreaming(); });
}

int OxStopStreaming(std::shared_ptr<OxCamera> camera) {
  return WithCamera(__func__, camera, [](OxCamera& c) { return c.StopStreaming(); });
}

// Unlike the overload below, no capacity is passed, so the caller must make buffer large enough
// for a whole frame.
int OxGetImage(std::shared_ptr<OxCamera> camera, uint8_t* buffer, int* size, uint16_t timeoutMs) {
  return WithCamera(
      __func__, camera, [&](OxCamera& c) { return c.GetImage(buffer, size, timeoutMs); },
      OX_FRAME_ERROR);
}

// capacity goes to the camera's GetImage together with buffer. As with the other frame reads,
// failures here are OX_FRAME_ERROR.
int OxGetImage(std::shared_ptr<OxCamera> camera, uint8_t* buffer, size_t capacity, int* size,
               uint16_t timeoutMs) {
  return WithCamera(
      __func__, camera, [&](OxCamera& c) { return c.GetImage(buffer, capacity, size, timeoutMs); },
      OX_FRAME_ERROR);
}

// The frame comes back as a descriptor in fd. OxReleaseImageFd is the matching call, and failures
// here yield OX_FRAME_ERROR.
int OxGetImageFd(std::shared_ptr<OxCamera> camera, int* fd, uint16_t timeoutMs) {
  return WithCamera(
      __func__, camera, [&](OxCamera& c) { return c.GetImageFd(fd, timeoutMs); }, OX_FRAME_ERROR);
}

// Unlike the frame reads, a failure here is -1, not OX_FRAME_ERROR.
int OxReleaseImageFd(std::shared_ptr<OxCamera> camera, int fd) {
  return WithCamera(__func__, camera, [&](OxCamera& c) { return c.ReleaseImageFd(fd); });
}
