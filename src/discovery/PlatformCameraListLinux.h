// The device list of a Linux board: UVC cameras from the V4L2 capture nodes,
// rescanned on every request, and MIPI cameras from the MIPI enumerators,
// found once, the first time a capture node that is not UVC shows up.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "configuration/OxConfigMap.h"
#include "discovery/PlatformCameraList.h"
#include "discovery/mipi/OxMIPIDeviceEnumerator.h"

// How the list makes its MIPI enumerators; tests pass their own.
struct MIPIEnumeratorFactories {
  std::function<std::unique_ptr<OxMIPIDeviceEnumerator>(const OxConfigMap&)> v4l2;
  std::function<std::unique_ptr<OxMIPIDeviceEnumerator>()> libcamera;
};

// The enumerators of the board: over V4L2 and over libcamera.
MIPIEnumeratorFactories DefaultMIPIEnumerators();

class PlatformCameraListLinux : public PlatformCameraList {
 public:
  // Copies `config` and scans at once.
  explicit PlatformCameraListLinux(const OxConfigMap& config,
                                   MIPIEnumeratorFactories factories = DefaultMIPIEnumerators());

  int EnumPlatformCameraDevices(std::vector<cameraInfo>& out) override;

  // Removes the USB records, keeping the others in their order.
  static void ClearUVCDevices(std::vector<cameraInfo>& records);
  // Appends the UVC cameras and, the first time non-UVC capture hardware is
  // seen, the MIPI cameras. 0, or -1 after an error.
  int GetVideoDevices(std::vector<cameraInfo>& records);
  // Appends one record per UVC capture node; 0.
  int GetUsbDevices(std::vector<cameraInfo>& records);
  // Whether the GStreamer element "libcamerasrc" can be made.
  static bool CheckLibcamera();
  // Product family of a device name from the configured "products" lists.
  static OX_CAMERA_PRODUCT_TYPE GetProductTypeByDeviceName(const std::string& name,
                                                           const OxConfigMap& config);

 private:
  cameraInfo DescribeUsbNode(const std::string& card, const std::string& path) const;
  bool LibcameraLinkingAllowed() const;

  bool mipiEnumerated = false;
  std::vector<cameraInfo> records;
  std::unique_ptr<OxMIPIDeviceEnumerator> v4l2Enumerator;
  OxConfigMap config;
  bool nonUvcDeviceSeen = false;
  bool libcameraAvailable = false;
  MIPIEnumeratorFactories factories;
};
