#include "discovery/OxCameraManagerLinux.h"

#include <algorithm>

#include "camera/OxGenericCamera.h"
#include "camera/OxQBSCamera.h"
#include "configuration/OxReadConfig.h"
#include "discovery/InterfaceNamedProducts.h"
#include "log/OxLogger.h"

namespace {

constexpr size_t kSerialSuffixLength = 5;

bool IsFamilySOrM(OX_CAMERA_PRODUCT_TYPE type) {
  return type == OX_CAMERA_PRODUCT_S || type == OX_CAMERA_PRODUCT_M;
}

// ASCII letters and digits only, whatever the application's locale.
bool IsAlphanumeric(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

const char* ClassName(OxCameraManagerLinux::CameraClass cameraClass) {
  switch (cameraClass) {
    case OxCameraManagerLinux::CameraClass::ZEPS: return "ZEPS";
    case OxCameraManagerLinux::CameraClass::QBS: return "QBS";
    case OxCameraManagerLinux::CameraClass::QBI: return "QBI";
    case OxCameraManagerLinux::CameraClass::Generic: break;
  }
  return "generic";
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
    OxLogger::m_logger->error("[{}][{}] Device index out of range: {}, size: {}",
                              "InitialCameraDevice", __LINE__, index, records.size());
    return nullptr;
  }
  return MakeCamera(records[index]);
}

OxCameraManagerLinux::CameraClass OxCameraManagerLinux::CameraClassFor(const cameraInfo& record) {
  if (record.interfaceType == OX_CAMERA_INTERFACE_MIPI) {
    return IsFamilySOrM(record.productType) ? CameraClass::ZEPS : CameraClass::Generic;
  }
  if (IsFamilySOrM(record.productType)) return CameraClass::QBS;
  if (record.productType == OX_CAMERA_PRODUCT_I) return CameraClass::QBI;
  return CameraClass::Generic;
}

std::shared_ptr<OxCamera> OxCameraManagerLinux::MakeCamera(const cameraInfo& record) {
  const CameraClass cameraClass = CameraClassFor(record);
  if (cameraClass == CameraClass::QBS) return std::make_shared<OxQBSCamera>(record);
  if (cameraClass != CameraClass::Generic) {
    // The maker cameras' own classes are not part of this build yet; their
    // modules still stream and answer the standard UVC controls.
    OX_DEBUG("{} cameras are not supported yet; {} is served as a generic camera",
             ClassName(cameraClass), record.devicePath);
  }
  return std::make_shared<OxGenericCamera>(record);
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
