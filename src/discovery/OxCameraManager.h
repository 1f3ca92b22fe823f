// The process-wide owner of discovery: lists the cameras and creates the
// camera object of the right class for a list position.
#pragma once

#include <memory>
#include <string>
#include <vector>

class OxCamera;
struct OxRoute;

class OxCameraManager {
 public:
  virtual ~OxCameraManager() = default;
  // Rescans and creates the camera of list position `index`; empty when the
  // index is out of range.
  virtual std::shared_ptr<OxCamera> InitialCameraDevice(int index) = 0;
  // Rescans and returns one display string per camera, in list order.
  virtual std::vector<std::string> DiscoverCameraDevices() = 0;
  // Empties the routing tables of the capture graph; 0 or -1.
  virtual int ResetActiveRoute() = 0;
  // The route file read against the board; empty on failure.
  virtual std::shared_ptr<OxRoute> LoadRouteYamlConfig(std::string path) = 0;
  // Applies the routes and, when that works, scans the board afresh so the
  // cameras behind them are found; 0 or -1.
  virtual int ActivateYamlRouteConfig(std::shared_ptr<OxRoute> route) = 0;

  // The manager of this board, with its configuration read and the board
  // scanned once.
  static std::unique_ptr<OxCameraManager> Create();
};
