/*
 * Entry points that find cameras and read a camera's stored record. Discovery and initialisation
 * go through the shared camera manager, and the access check calls the V4L2 device list directly.
 * Record reads use WithRecord, which never touches hardware. Each body runs inside Guarded, so a
 * thrown exception becomes the stated failure value.
 */
#include <orvanesdk/OxApi.h>

#include <cerrno>

#include "api/CameraManagerInstance.h"
#include "api/EntryFrame.h"
#include "discovery/V4L2DeviceList.h"

int OxDiscoverCameraDevices(std::vector<std::string>& names) {
  // An exception yields 0 devices. names is assigned only after discovery returns, so a throw
  // leaves its old contents.
  return ox::api::Guarded(__func__, 0, [&, entryPoint = __func__] {
    names = ox::api::CameraManagerInstance(entryPoint).DiscoverCameraDevices();
    return static_cast<int>(names.size());
  });
}

int OxCheckDeviceAccess(const std::string& path) {
  return ox::api::Guarded(__func__, EIO, [&, entryPoint = __func__] {
    // No manager is needed here, so the platform reason is logged directly before the path is
    // opened. The result is openError's code, or EIO if anything throws.
    ox::api::ReportUnavailablePlatform(entryPoint);
    return v4l2::devices::openError(path);
  });
}

std::shared_ptr<OxCamera> OxInitialCameraDevice(int index) {
  return ox::api::Guarded(__func__, std::shared_ptr<OxCamera>(), [&, entryPoint = __func__] {
    return ox::api::CameraManagerInstance(entryPoint).InitialCameraDevice(index);
  });
}

int OxIsOrvaneCamera(std::shared_ptr<OxCamera> camera) {
  if (!camera) return -1;
  switch (camera->Info().productType) {
    case OX_CAMERA_PRODUCT_S:
    case OX_CAMERA_PRODUCT_I:
    case OX_CAMERA_PRODUCT_M: return 0;
    default: return -1;
  }
}

int OxGetDevicePath(std::shared_ptr<OxCamera> camera, std::string& path) {
  return ox::api::WithRecord(__func__, camera,
                             [&](const cameraInfo& info) { path = info.devicePath; });
}

int OxGetDeviceName(std::shared_ptr<OxCamera> camera, std::string& name) {
  return ox::api::WithRecord(__func__, camera,
                             [&](const cameraInfo& info) { name = info.deviceName; });
}

int OxGetMIPIConnection(std::shared_ptr<OxCamera> camera, OxMIPIConnection& connection) {
  // Only a MIPI camera carries I2C and media details. Any other interface, or an empty handle,
  // gives -1 before the record is read, and connection is left unchanged.
  if (!camera || camera->Info().interfaceType != OX_CAMERA_INTERFACE_MIPI) return -1;
  return ox::api::WithRecord(__func__, camera, [&](const cameraInfo& info) {
    connection = OxMIPIConnection{info.i2cBus, info.i2cDevicePath, info.i2cAddress,
                                  info.sensorEntity, info.mediaDevicePath};
  });
}

int OxGetDeviceInterfaceType(std::shared_ptr<OxCamera> camera, OX_CAMERA_INTERFACE_TYPE& type) {
  return ox::api::WithRecord(__func__, camera,
                             [&](const cameraInfo& info) { type = info.interfaceType; });
}

int OxGetDeviceProductType(std::shared_ptr<OxCamera> camera, OX_CAMERA_PRODUCT_TYPE& type) {
  return ox::api::WithRecord(__func__, camera,
                             [&](const cameraInfo& info) { type = info.productType; });
}
