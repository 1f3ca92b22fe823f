#include "discovery/mipi/OxMIPIEnumeratorLibcam.h"

#include "log/OxLogger.h"

int OxMIPIEnumeratorLibcam::Enumerate(std::vector<cameraInfo>& /*list*/) {
  OX_DEBUG("MIPI enumeration over libcamera is not available yet");
  return -1;
}
