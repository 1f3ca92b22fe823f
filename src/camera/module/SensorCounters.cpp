/*
 * Decodes the shared 8-byte timestamp, and refuses counter resets unless the sensor's work mode
 * reads as active.
 */
#include "camera/module/SensorCounters.h"

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"

namespace ox::camera {

float TimestampSeconds(const uint8_t* bytes) {
  const auto whole = static_cast<int32_t>(ox::LoadBig32(bytes));
  const uint32_t fraction = ox::LoadBig32(bytes + 4);
  // Example: bytes 00 00 00 02 80 00 00 00 give 2 + 0x80000000 / 2^32 = 2.5 seconds.
  return static_cast<float>(whole) + static_cast<float>(fraction) / 4294967296.0F;
}

int RequireStreaming(OxOrvaneCamera& camera, OxCallSite site, const char* what) {
  OX_SENSOR_MODE mode = OX_SENSOR_MODE_STANDBY;
  if (camera.GetSensorWorkMode(mode) != 0) return -1;
  if (mode == OX_SENSOR_MODE_ACTIVE) return 0;
  OX_ERROR_AT(site, "Fail to reset the {}. Camera is in standby mode.", what);
  return -1;
}

}  // namespace ox::camera
