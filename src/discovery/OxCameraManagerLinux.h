// The camera manager of a Linux board.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/CameraInfo.h"
#include "configuration/OxConfigMap.h"
#include "configuration/routes/OxRouteConfig.h"
#include "discovery/OxCameraManager.h"
#include "discovery/PlatformCameraList.h"
#include "discovery/PlatformCameraListLinux.h"

class OxCameraManagerLinux : public OxCameraManager {
 public:
  // Reads OxConfig.conf (an absent file leaves the configuration empty) and
  // creates the device list, which scans at once.
  explicit OxCameraManagerLinux(MIPIEnumeratorFactories factories = DefaultMIPIEnumerators());

  std::shared_ptr<OxCamera> InitialCameraDevice(int index) override;
  std::vector<std::string> DiscoverCameraDevices() override;
  int ResetActiveRoute() override;
  std::shared_ptr<OxRoute> LoadRouteYamlConfig(std::string path) override;
  int ActivateYamlRouteConfig(std::shared_ptr<OxRoute> route) override;

  // The name a record is listed under: "name-12345 (/dev/videoN)" with the
  // last five characters of a maker camera's serial number, or
  // "name (/dev/videoN)".
  static std::string DisplayString(const cameraInfo& record);

 private:
  std::vector<cameraInfo> records;
  OxConfigMap config;
  std::shared_ptr<PlatformCameraList> deviceList;
  std::shared_ptr<OxRouteConfig> routeConfig = std::make_shared<OxRouteConfig>();
  std::mutex mutex;
  // How a new device list makes its MIPI enumerators.
  MIPIEnumeratorFactories factories;
};
