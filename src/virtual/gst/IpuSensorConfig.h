// The IPU6 camera stack's sensor configuration on the virtual board,
// /etc/camera/ipu_adl/sensors/zeps.xml: the document element
// "CameraSettings" holds one "Sensor" per camera, in the order of the
// camera source's "device-name" index; each "MediaCtlConfig" of a sensor
// lists its pipeline's nodes as "videonode" elements, the capture node among
// them with videoNodeType "VIDEO_GENERIC" and the entity name of the node.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace ox::virt {

inline constexpr const char* kIpuSensorConfig = "/etc/camera/ipu_adl/sensors/zeps.xml";

struct IpuCaptureNode {
  std::string device;  // /dev/videoN, or "" when there is none
  std::string reason;  // why there is none
};

// The capture node of the sensor at `index` on `board`: the node named by
// the first "VIDEO_GENERIC" videonode of the sensor's first MediaCtlConfig,
// found by its name under /sys/class/video4linux.
IpuCaptureNode FindIpuCaptureNode(platform::Platform& board, int index);

}  // namespace ox::virt
