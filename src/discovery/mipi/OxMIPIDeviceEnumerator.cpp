/*
 * Holds the media model that derived enumerators build on the chosen media device. It releases
 * that model when populating it fails and on destruction, so the node is closed.
 */
#include "discovery/mipi/OxMIPIDeviceEnumerator.h"

#include <cstring>

#include "log/OxLogger.h"

namespace {

constexpr int kMediaBusy = -16;

}  // namespace

OxMIPIDeviceEnumerator::~OxMIPIDeviceEnumerator() {
  ReleaseMediaDevice();
}

int OxMIPIDeviceEnumerator::GetMediaDevice(media_info& info) {
  return OxGetMediaDevice(info);
}

void OxMIPIDeviceEnumerator::OpenMediaDevice() {
  media = std::make_unique<libCamera::MediaDevice>(mediaInfo.path);
  const int error = media->populate();
  if (error == 0) return;
  if (error == kMediaBusy) {
    OX_DEBUG("MediaDevice already open: {}", mediaInfo.path);
  } else {
    // populate returns a negative errno value, hence strerror(-error).
    OX_DEBUG("error to open media device at {} : {}", mediaInfo.path, std::strerror(-error));
  }
  // Any failure leaves media null, which later users check before reading the graph.
  ReleaseMediaDevice();
}

void OxMIPIDeviceEnumerator::ReleaseMediaDevice() {
  if (!media) return;
  media->release();
  media.reset();
}
