// The exposure time of the maker's ISPs, whose setter accepts the range
// the property layer reports for it rather than a fixed one.
#pragma once

#include "camera/isp/ValueTransport.h"
#include "log/OxLogger.h"

class OxOrvaneCamera;

namespace ox::isp {

// Sets the exposure time of `camera` through `transport`, checked against
// the range the camera's property layer reports; a refusal is logged under
// `site`, the setter.
int SetExposureTime(OxOrvaneCamera& camera, ValueTransport& transport, OxCallSite site, int value);

}  // namespace ox::isp
