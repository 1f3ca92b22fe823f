/*
 * Sets the exposure time against the range the camera reports at run time instead of its row's
 * fixed range. Failing to get that range logs an error and writes nothing.
 */
#include "camera/isp/ExposureTime.h"

#include "camera/OxOrvaneCamera.h"
#include "camera/isp/PropertyRegisters.h"

namespace ox::isp {

int SetExposureTime(OxOrvaneCamera& camera, ValueTransport& transport, OxCallSite site, int value) {
  int min = 0;
  int max = 0;
  int step = 0;
  int def = 0;
  // Step and default are filled too, but only the minimum and the maximum bound the write; -1 when
  // the range can't be read.
  if (camera.GetISPImageProcessingRange(OX_ISP_EXPOSURE_TIME, min, max, step, def) != 0) {
    OX_LOG_AT_TIGHT(site, ::spdlog::level::err, "Failed to get exposure time range.");
    return -1;
  }
  // This overload takes only Number rows, and the exposure-time row is one.
  return SetProperty(transport, site, OX_ISP_EXPOSURE_TIME, value,
                     Bounds{static_cast<double>(min), static_cast<double>(max)});
}

}  // namespace ox::isp
