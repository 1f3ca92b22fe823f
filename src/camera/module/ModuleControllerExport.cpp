// The sensor-configuration image: the device name and the library version,
// then one record per register (address little-endian, value as read,
// big-endian) for the controller's register blocks.
#include <algorithm>
#include <array>
#include <vector>

#include "camera/module/ModuleController.h"
#include "common/ByteOrder.h"
#include "log/OxLogger.h"
#include "platform/FileReplacement.h"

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
void AppendField(std::vector<uint8_t>& image, const std::string& text, size_t size) {
  const size_t start = image.size();
  image.resize(start + size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size - 1), image.begin() + start);
}

}  // namespace

// The image is made whole in memory and then replaces the file at once: a
// register read that fails half-way leaves an earlier export as it was.
int ModuleController::ExportSensorConfig(const std::string& path, const std::string& deviceName) {
  std::vector<uint8_t> image;
  AppendField(image, deviceName, kNameField);
  AppendField(image, ORVANESDK_VERSION, kVersionField);
  for (const auto& block : kBlocks) {
    for (uint32_t reg = block.start; reg <= block.end; reg += 2) {
      std::array<uint8_t, 4> record{};
      ox::StoreLittle16(record.data(), static_cast<uint16_t>(reg));
      if (ReadBytes(static_cast<uint16_t>(reg), 2, record.data() + 2) != 0) return -1;
      image.insert(image.end(), record.begin(), record.end());
    }
  }
  switch (ox::platform::ReplaceFile(path, image.data(), image.size())) {
    case ox::platform::FileReplacement::Done: return 0;
    case ox::platform::FileReplacement::CannotCreate:
      OX_ERROR(
          "Fail to write the sensor binary config file. Please ensure the config path is "
          "correct.");
      return -1;
    case ox::platform::FileReplacement::CannotWrite: break;
  }
  OX_ERROR("Fail to write binary file.");
  return -1;
}
