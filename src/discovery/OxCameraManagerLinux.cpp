#include "discovery/OxCameraManagerLinux.h"

#include <algorithm>

#include "configuration/OxReadConfig.h"
#include "discovery/InterfaceNamedProducts.h"
#include "families/CameraFactory.h"
#include "log/OxLogger.h"

namespace {

constexpr size_t kSerialSuffixLength = 5;

// ASCII letters and digits only, whatever the application's locale.
bool IsAlphanumeric(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

}  // namespace

OxCameraManagerLinux::OxCameraManagerLinux(MIPIEnumeratorFactories factories) {
  std::string path = OxReadConfig::CheckConfigFile(OxReadConfig::GetConfigPath("OxConfig"));
  if (!path.empty()) OxReadConfig::ReadConfigFile(path, config);
  deviceList = std::make_shared<PlatformCameraListLinux>(config, std::move(factories));
}

std::vector<std::string> OxCameraManagerLinux::DiscoverCameraDevices() {
  std::lock_guard lock(mutex);
  deviceList->EnumPlatformCameraDevices(records);
  std::vector<std::string> names;
  names.reserve(records.size());
  for (const auto& record : records) names.push_back(DisplayString(record));
  return names;
}

std::shared_ptr<OxCamera> OxCameraManagerLinux::InitialCameraDevice(int index) {
  std::lock_guard lock(mutex);
  records.clear();
  deviceList->EnumPlatformCameraDevices(records);
  if (index < 0 || static_cast<size_t>(index) >= records.size()) {
    OX_ERROR("Device index out of range: {}, size: {}", index, records.size());
    return nullptr;
  }
  return ox::families::MakeCamera(records[index]);
}

std::string OxCameraManagerLinux::DisplayString(const cameraInfo& record) {
  const std::string& serial = record.serialNumber;
  const bool serialForm = record.productType != OX_CAMERA_PRODUCT_GENERIC &&
                          serial.size() >= kSerialSuffixLength && IsAlphanumeric(serial) &&
                          !IsInterfaceNamedProduct(record.productId);
  std::string name = record.deviceName;
  if (serialForm) name += "-" + serial.substr(serial.size() - kSerialSuffixLength);
  return name + " (" + record.devicePath + ")";
}
