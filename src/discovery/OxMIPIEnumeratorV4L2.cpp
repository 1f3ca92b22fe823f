/*
 * Ignores its configuration; Enumerate logs at debug level and returns -1 with the list untouched.
 */
#include "discovery/OxMIPIEnumeratorV4L2.h"

#include "log/OxLogger.h"

OxMIPIEnumeratorV4L2::OxMIPIEnumeratorV4L2(const OxConfigMap& /*config*/) {}

int OxMIPIEnumeratorV4L2::Enumerate(std::vector<cameraInfo>& /*list*/) {
  OX_DEBUG("MIPI enumeration over V4L2 is not available yet");
  return -1;
}
