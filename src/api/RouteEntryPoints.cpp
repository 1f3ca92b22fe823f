/*
 * Entry points that load, activate and reset routes described in YAML, each through the shared
 * camera manager. Error messages are written inside the guarded lambda, so they build an explicit
 * call site from the entry point's name and line.
 */
#include <orvanesdk/OxRoutes.h>

#include <filesystem>
#include <system_error>

#include "api/CameraManagerInstance.h"
#include "api/EntryFrame.h"
#include "log/OxLogger.h"

std::shared_ptr<OxRoute> OxLoadRouteYaml(const std::string& path) {
  return ox::api::Guarded(__func__, std::shared_ptr<OxRoute>(), [&, entryPoint = __func__] {
    std::error_code error;
    // The error_code form of exists is used, so a filesystem error counts as a missing file. It
    // returns an empty route instead of throwing.
    if (!std::filesystem::exists(path, error)) {
      OX_ERROR_AT((OxCallSite{entryPoint, __LINE__}),
                  "Fail to read the YAML file. Please ensure the YAML file path is correct.");
      return std::shared_ptr<OxRoute>();
    }
    return ox::api::CameraManagerInstance(entryPoint).LoadRouteYamlConfig(path);
  });
}

int OxActivateYamlRoutes(std::shared_ptr<OxRoute> route) {
  return ox::api::Guarded(__func__, -1, [&, entryPoint = __func__] {
    // Any nonzero result from the manager, not only a negative one, is logged and turned into -1.
    if (ox::api::CameraManagerInstance(entryPoint).ActivateYamlRouteConfig(route) != 0) {
      OX_ERROR_AT((OxCallSite{entryPoint, __LINE__}),
                  "Fail to activate the routes from YAML file.");
      return -1;
    }
    return 0;
  });
}

int OxResetActiveRoutes() {
  return ox::api::Guarded(__func__, -1, [entryPoint = __func__] {
    return ox::api::CameraManagerInstance(entryPoint).ResetActiveRoute();
  });
}
