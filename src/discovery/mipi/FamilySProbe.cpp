/*
 * Builds the camera object for a record and, only when it is a family-S camera class, opens the
 * module and reads its header version. For version 3 it reads the boot-data header and renames the
 * record from it. The module is closed again after Open on every path.
 */
#include "discovery/mipi/FamilySProbe.h"

#include <orvanesdk/OxHeaders.h>

#include <cstring>
#include <memory>

#include "camera/OxOrvaneCamera.h"
#include "families/CameraFactory.h"
#include "log/OxLogger.h"

namespace {

constexpr uint8_t kHeaderV3 = 3;
constexpr size_t kSensorTypeOffset = 3;

// "<product name>-<first byte of the sensor type>".
std::string NameFromHeader(const OxHeaderV3& header) {
  // The sensor-type byte is read at a fixed byte offset of the raw header, not through a named
  // field.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  // ProductName need not end in a null, so strnlen bounds it by the size of the field.
  const auto* name = reinterpret_cast<const char*>(header.ProductName);
  return std::string(name, strnlen(name, sizeof header.ProductName)) + "-" +
         static_cast<char>(bytes[kSensorTypeOffset]);
}

}  // namespace

int ProbeFamilySHeader(cameraInfo& record) {
  const std::shared_ptr<OxCamera> camera = ox::families::MakeCamera(record);
  auto* module = dynamic_cast<OxOrvaneCamera*>(camera.get());
  if (!module) {
    OX_DEBUG("{}: no family-S camera class here to read the module's header; keeping {}",
             record.devicePath, record.deviceName);
    return -1;
  }
  module->Open();
  int result = -1;
  uint8_t version = 0;
  if (module->GetHeaderVersion(version) == 0 && version == kHeaderV3) {
    auto header = std::make_unique<OxHeaderV3>();
    if (module->GetBootdataHeaderV3(header) == 0) {
      record.deviceName = NameFromHeader(*header);
      // Any name containing "ZEPM" makes the record family M.
      if (record.deviceName.find("ZEPM") != std::string::npos)
        record.productType = OX_CAMERA_PRODUCT_M;
      result = 0;
    }
  }
  module->Close();
  return result;
}
