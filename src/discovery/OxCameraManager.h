// The process-wide owner of discovery: lists the cameras and creates the
// camera object of the right class for a list position.
#pragma once

#include <memory>
#include <string>
#include <vector>

class OxCamera;

class OxCameraManager {
 public:
  virtual ~OxCameraManager() = default;
  // Rescans and creates the camera of list position `index`; empty when the
  // index is out of range.
  virtual std::shared_ptr<OxCamera> InitialCameraDevice(int index) = 0;
  // Rescans and returns one display string per camera, in list order.
  virtual std::vector<std::string> DiscoverCameraDevices() = 0;

  // The manager of this board, with its configuration read and the board
  // scanned once.
  static std::unique_ptr<OxCameraManager> Create();
};
