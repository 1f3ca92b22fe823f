// A finder of MIPI CSI-2 cameras: appends one record per camera it finds.
#pragma once

#include <orvanesdk/OxMedia.h>

#include <memory>
#include <vector>

#include "common/CameraInfo.h"

class OxMIPIDeviceEnumerator {
 public:
  OxMIPIDeviceEnumerator() = default;
  // Releases the media model if it is still held.
  virtual ~OxMIPIDeviceEnumerator();
  OxMIPIDeviceEnumerator(const OxMIPIDeviceEnumerator&) = delete;
  OxMIPIDeviceEnumerator& operator=(const OxMIPIDeviceEnumerator&) = delete;

  // Appends the cameras found to `list`; 0, or -1 on failure (records
  // appended before the failure stay).
  virtual int Enumerate(std::vector<cameraInfo>& list) = 0;

  // Chooses the board's capture media device (OxGetMediaDevice): 0 with
  // `info` filled, or -1 with `info` untouched. Each enumerator calls it
  // once, when it is made.
  int GetMediaDevice(media_info& info);
  // Builds `media` on mediaInfo.path and reads its graph; when that fails,
  // says why at debug level and leaves `media` empty.
  void OpenMediaDevice();

 protected:
  // Gives up the media model (closing its node).
  void ReleaseMediaDevice();

  std::unique_ptr<libCamera::MediaDevice> media;
  media_info mediaInfo;  // the capture media device; family MEDIA_FAMILY_NONE until chosen
};
