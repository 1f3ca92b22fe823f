// Finds MIPI cameras from the board's V4L2 capture nodes and media graph.
#pragma once

#include "configuration/OxConfigMap.h"
#include "discovery/OxMIPIDeviceEnumerator.h"

class OxMIPIEnumeratorV4L2 : public OxMIPIDeviceEnumerator {
 public:
  explicit OxMIPIEnumeratorV4L2(const OxConfigMap& config);
  // MIPI enumeration is not part of this build yet: finds nothing and fails.
  int Enumerate(std::vector<cameraInfo>& list) override;
};
