/*
 * Lists a camera's driver controls by reading them from its device path, inside WithCamera's
 * empty-handle and exception handling.
 */
#include <orvanesdk/OxDriverControls.h>

#include "api/EntryFrame.h"
#include "camera/DriverControls.h"

using ox::api::WithCamera;

int OxGetDriverControls(std::shared_ptr<OxCamera> camera, std::vector<OxDriverControl>& controls) {
  return WithCamera(__func__, camera, [&](OxCamera& c) {
    return ox::camera::ReadDriverControls(c.Info().devicePath, controls);
  });
}
