// One active pad format on one sub-device node, the step every board's
// format set-up is made of, and the sensor's own, where most begin.
#include <fcntl.h>

#include "log/OxLogger.h"
#include "media/SubdevRequests.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"
#include "stream/mipi/MIPICameraStreamer.h"

// Opens the node anew on each call, and UniqueFd closes it on every return. Stream 0 is set
// directly; any higher stream is declared on the descriptor first.
int MIPICameraStreamer::SetActiveRouteFormat(std::string node, v4l2_mbus_framefmt fmt, int pad,
                                             int stream) {
  const ox::platform::UniqueFd fd(ox::platform::Current().Open(node, O_RDWR));
  if (!fd.isValid()) {
    OX_ERROR("Failed to open subdevice");
    return -1;
  }
  if (stream > 0 && ox::media::DeclareStreams(fd.get()) != 0) {
    OX_ERROR("Failed to enable {} pad{}/stream{} setting.", node, pad, stream);
    return -1;
  }
  if (ox::media::SetActivePadFormat(fd.get(), static_cast<uint32_t>(pad),
                                    static_cast<uint32_t>(stream), fmt) != 0) {
    OX_ERROR("Failed to set format to subdevice {} pad{}/stream{}", node, pad, stream);
    return -1;
  }
  return 0;
}

// Adds a log line to ConvertV4L2Format's failure and passes on its 0 or -1.
int MIPICameraStreamer::ConvertFormat(OxFormat format, v4l2_mbus_framefmt& fmt) {
  if (ConvertV4L2Format(format, fmt) != 0) {
    OX_ERROR("Failed to convert to v4l2 format");
    return -1;
  }
  return 0;
}

// The sensor's format goes on its pad 0, stream 0. `fmt` stays filled so callers can pass the same
// format on to the sub-devices after the sensor.
int MIPICameraStreamer::SetSensorActiveFormat(OxFormat format, v4l2_mbus_framefmt& fmt) {
  if (ConvertFormat(format, fmt) != 0) return -1;
  if (SetActiveRouteFormat(info.sensorEntity, fmt, 0, 0) != 0) {
    OX_ERROR("Failed to set active format");
    return -1;
  }
  return 0;
}
