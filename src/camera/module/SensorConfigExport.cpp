/*
 * Builds the exported sensor-configuration image wholly in memory. The constructor lays down the
 * name and version fields, each Add appends one four-byte register record, and Save hands the
 * buffer to the platform's file replacement, turning its outcome into 0 or -1.
 */
#include "camera/module/SensorConfigExport.h"

#include <algorithm>

#include "common/ByteOrder.h"
#include "formats/SensorConfigImage.h"
#include "platform/FileReplacement.h"

namespace {

// `text` in a zero-padded field of `size` bytes that always keeps its
// terminating NUL (a longer text is cut).
void AppendField(std::vector<uint8_t>& image, const std::string& text, size_t size) {
  // Example: with size 4, the text "ABCDE" gives 'A', 'B', 'C', 0, since at most size - 1 bytes
  // are copied and the last byte keeps the zero written by resize.
  const size_t start = image.size();
  image.resize(start + size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size - 1), image.begin() + start);
}

}  // namespace

SensorConfigExport::SensorConfigExport(const std::string& deviceName) {
  AppendField(image, deviceName, ox::formats::kSensorConfigNameField);
  AppendField(image, ORVANESDK_VERSION, ox::formats::kSensorConfigVersionField);
}

void SensorConfigExport::Add(uint16_t reg, const uint8_t* value) {
  uint8_t address[2];
  // The address is stored little-endian; the two value bytes follow in the order the caller read
  // them, unchanged.
  ox::StoreLittle16(address, reg);
  image.insert(image.end(), address, address + 2);
  image.insert(image.end(), value, value + 2);
}

int SensorConfigExport::Save(OxCallSite site, const std::string& path) const {
  switch (ox::platform::ReplaceFile(path, image.data(), image.size())) {
    case ox::platform::FileReplacement::Done: return 0;
    case ox::platform::FileReplacement::CannotCreate:
      OX_ERROR_AT(site,
                  "Fail to write the sensor binary config file. Please ensure the config path is "
                  "correct.");
      return -1;
    case ox::platform::FileReplacement::CannotWrite: break;
  }
  OX_ERROR_AT(site, "Fail to write binary file.");
  return -1;
}
