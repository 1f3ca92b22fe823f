// The process-wide camera manager of the entry points.
#pragma once

#include "discovery/OxCameraManager.h"

namespace ox::api {

// The manager, created on first use (from any thread) and kept until exit.
// When the platform reaches no device (the virtual board was asked for but
// is not installed), the reason is logged under `entryPoint` on every call.
OxCameraManager& CameraManagerInstance(const char* entryPoint);

// Logs under `entryPoint` why the platform reaches no device, if it does not.
void ReportUnavailablePlatform(const char* entryPoint);

}  // namespace ox::api
