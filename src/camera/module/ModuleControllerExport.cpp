// The sensor-configuration image: the device name and the library version,
// then one record per register (address little-endian, value as read,
// big-endian) for the controller's register blocks.
#include <algorithm>
#include <array>
#include <fstream>

#include "camera/module/ModuleController.h"
#include "common/ByteOrder.h"
#include "log/OxLogger.h"

namespace {

constexpr size_t kNameField = 20;
constexpr size_t kVersionField = 15;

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

// `text` in a zero-padded field of `size` bytes that always keeps its
// terminating NUL (a longer text is cut).
void WriteField(std::ofstream& file, const std::string& text, size_t size) {
  std::string field(size, '\0');
  std::copy_n(text.begin(), std::min(text.size(), size - 1), field.begin());
  file.write(field.data(), static_cast<std::streamsize>(field.size()));
}

}  // namespace

int ModuleController::ExportSensorConfig(const std::string& path, const std::string& deviceName) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.is_open()) {
    OX_ERROR(
        "Fail to write the sensor binary config file. Please ensure the config path is correct.");
    return -1;
  }
  WriteField(file, deviceName, kNameField);
  WriteField(file, ORVANESDK_VERSION, kVersionField);
  for (const auto& block : kBlocks) {
    for (uint32_t reg = block.start; reg <= block.end; reg += 2) {
      std::array<uint8_t, 4> record{};
      ox::StoreLittle16(record.data(), static_cast<uint16_t>(reg));
      if (ReadBytes(static_cast<uint16_t>(reg), 2, record.data() + 2) != 0) return -1;
      file.write(reinterpret_cast<const char*>(record.data()), record.size());
    }
  }
  file.close();
  if (!file) {
    OX_ERROR("Fail to write binary file.");
    return -1;
  }
  return 0;
}
