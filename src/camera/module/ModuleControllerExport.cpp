// The sensor-configuration image of a module controller: its register
// blocks, in a fixed order.
#include <array>

#include "camera/module/ModuleController.h"
#include "camera/module/SensorConfigExport.h"

namespace {

struct RegisterBlock {
  uint16_t start;
  uint16_t end;  // inclusive
};

// Dumped in this order.
constexpr std::array<RegisterBlock, 5> kBlocks = {{
    {0x3000, 0x300A},  // info
    {0x3100, 0x318E},  // ctl: sensor and ISP state
    {0x5000, 0x503E},  // imuCtl
    {0x4000, 0x414E},  // header: the boot-data header
    {0x5100, 0x513E},  // imuMAG
}};

}  // namespace

int ModuleController::ExportSensorConfig(const std::string& path, const std::string& deviceName) {
  SensorConfigExport image(deviceName);
  for (const auto& block : kBlocks) {
    for (uint32_t reg = block.start; reg <= block.end; reg += 2) {
      std::array<uint8_t, 2> value{};
      if (ReadBytes(static_cast<uint16_t>(reg), 2, value.data()) != 0) return -1;
      image.Add(static_cast<uint16_t>(reg), value.data());
    }
  }
  return image.Save(OX_CALL_SITE, path);
}
