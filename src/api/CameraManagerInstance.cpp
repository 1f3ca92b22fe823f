/*
 * Keeps one camera manager for the whole process, created by the first caller under a mutex and
 * shared afterwards. Every request first logs, under the caller's entry point name, any reason the
 * platform reaches no device.
 */
#include "api/CameraManagerInstance.h"

#include <mutex>

#include "log/OxLogger.h"
#include "platform/Platform.h"

namespace ox::api {
namespace {

std::mutex camMgrMutex;
std::unique_ptr<OxCameraManager> camMgr;

}  // namespace

void ReportUnavailablePlatform(const char* entryPoint) {
  const std::string unavailable = platform::UnavailableReason();
  if (!unavailable.empty()) OxLogger::m_logger->error("{}: {}", entryPoint, unavailable);
}

OxCameraManager& CameraManagerInstance(const char* entryPoint) {
  ReportUnavailablePlatform(entryPoint);
  std::lock_guard lock(camMgrMutex);
  // If Create throws, camMgr stays empty, so the next call tries again.
  if (!camMgr) camMgr = OxCameraManager::Create();
  return *camMgr;
}

}  // namespace ox::api
