// The process-wide camera manager of the entry points.
#pragma once

#include "discovery/OxCameraManager.h"

namespace ox::api {

// The manager, created on first use (from any thread) and kept until exit.
OxCameraManager& CameraManagerInstance();

}  // namespace ox::api
