#include "api/CameraManagerInstance.h"

#include <mutex>

namespace ox::api {
namespace {

std::mutex camMgrMutex;
std::unique_ptr<OxCameraManager> camMgr;

}  // namespace

OxCameraManager& CameraManagerInstance() {
  std::lock_guard lock(camMgrMutex);
  if (!camMgr) camMgr = OxCameraManager::Create();
  return *camMgr;
}

}  // namespace ox::api
