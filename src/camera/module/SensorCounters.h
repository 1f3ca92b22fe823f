// The stream counters every maker ISP keeps alike, whichever registers
// hold them: the timestamp's 8-byte format and the rule that neither the
// timestamp nor the frame counter is reset while the sensor stands by.
#pragma once

#include <cstdint>

#include "log/OxLogger.h"

class OxOrvaneCamera;

namespace ox::camera {

// Seconds of an 8-byte timestamp: a signed 32-bit big-endian integer part,
// then an unsigned 32-bit big-endian fraction of 2^32.
float TimestampSeconds(const uint8_t* bytes);

// 0 when the camera's sensor streams; -1 when its work mode cannot be read
// or it stands by (logged under `site` as the refusal to reset `what`).
int RequireStreaming(OxOrvaneCamera& camera, OxCallSite site, const char* what);

}  // namespace ox::camera
