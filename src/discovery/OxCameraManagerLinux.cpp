/*
 * Serves discovery from one device list under the manager's mutex. Each listing or camera creation
 * rescans through that list into `records`, and applying routes swaps in a new list so that MIPI
 * cameras behind the new routes are found. Route loading and reset go straight to the route
 * configuration without taking this lock.
 */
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

// The configuration is read before the list is made, because the list copies it and scans at once.
// The factories are kept for later lists.
OxCameraManagerLinux::OxCameraManagerLinux(MIPIEnumeratorFactories enumerators)
    : factories(std::move(enumerators)) {
  std::string path = OxReadConfig::CheckConfigFile(OxReadConfig::GetConfigPath("OxConfig"));
  if (!path.empty()) OxReadConfig::ReadConfigFile(path, config);
  deviceList = std::make_shared<PlatformCameraListLinux>(config, factories);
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
  // The rescan assigns `records` whole, so the index addresses exactly what this scan found.
  records.clear();
  deviceList->EnumPlatformCameraDevices(records);
  // A negative index is caught before the cast to size_t, where -1 would otherwise become a huge
  // value.
  if (index < 0 || static_cast<size_t>(index) >= records.size()) {
    OX_ERROR("Device index out of range: {}, size: {}", index, records.size());
    return nullptr;
  }
  return ox::families::MakeCamera(records[index]);
}

int OxCameraManagerLinux::ResetActiveRoute() {
  return routeConfig->ResetActiveRoutes();
}

std::shared_ptr<OxRoute> OxCameraManagerLinux::LoadRouteYamlConfig(std::string path) {
  return routeConfig->ReadRouteConfig(std::move(path));
}

int OxCameraManagerLinux::ActivateYamlRouteConfig(std::shared_ptr<OxRoute> route) {
  std::lock_guard lock(mutex);
  // The new list scans in its constructor; `records` is refreshed only at the next listing or
  // creation.
  const int result = routeConfig->ActivateConfigRoutes(std::move(route));
  // The MIPI cameras are found once per list: a new list finds those
  // behind the new routes.
  if (result == 0) deviceList = std::make_shared<PlatformCameraListLinux>(config, factories);
  return result;
}

std::string OxCameraManagerLinux::DisplayString(const cameraInfo& record) {
  const std::string& serial = record.serialNumber;
  // A serial "AB1234567" on a product that is not generic gives "name-34567 (/dev/video0)". A
  // four-character serial, one containing a dash, or an interface-named product gives "name
  // (/dev/video0)".
  const bool serialForm = record.productType != OX_CAMERA_PRODUCT_GENERIC &&
                          serial.size() >= kSerialSuffixLength && IsAlphanumeric(serial) &&
                          !IsInterfaceNamedProduct(record.productId);
  std::string name = record.deviceName;
  if (serialForm) name += "-" + serial.substr(serial.size() - kSerialSuffixLength);
  return name + " (" + record.devicePath + ")";
}
