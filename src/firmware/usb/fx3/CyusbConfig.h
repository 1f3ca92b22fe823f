// The FX3 access layer's device list, /etc/cyusb.conf: "#" comments and
// empty lines, "LogFile" and "PIDFile" with a value after a blank, "=" or
// tab, and between "<VPD>" and "</VPD>" one allowed device a line: vendor
// and product in hexadecimal and a description, apart by blanks or tabs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ox::firmware::fx3 {

struct CyusbDevice {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string description;  // at most 30 characters
};

struct CyusbConfig {
  static constexpr size_t kMaxDevices = 99;
  std::vector<CyusbDevice> devices;  // at most kMaxDevices; more are left out
  std::string logFile;               // kept, not used
  std::string pidFile;
  std::vector<std::string> badLines;  // lines that are none of the above
};

// Never fails: a line it cannot read is listed in badLines and skipped.
CyusbConfig ParseCyusbConfig(const std::string& text);

}  // namespace ox::firmware::fx3
