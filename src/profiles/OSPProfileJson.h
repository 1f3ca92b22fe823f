// The stored on-sensor profile as a profile document ("ControlMode" "ISP"),
// so that it can be loaded back like any profile. Written compactly, with
// the members in a fixed order that users diff.
#pragma once

#include <string>

#include "formats/SensorProfileRecord.h"

namespace ox::profiles {

// The two module families keep their settings in different encodings and
// list the ISP members in different orders.
enum class OSPFamily {
  S,  // QBS, QBM, ZEPS, ZEPM: the module controller's registers
  I,  // QBI: the AP1302's own registers
};

// `yuy2Naming` names YUV 4:2:2 "YUY2" instead of "UYVY" (MIPI cameras whose
// capture delivers YUY2).
std::string OSPProfileJson(const formats::SensorProfileFields& record, OSPFamily family,
                           bool yuy2Naming);

}  // namespace ox::profiles
