// Camera kinds of the maker's entry points.
#pragma once

#include "api/EntryFrame.h"
#include "camera/OxOrvaneCamera.h"
#include "camera/OxOrvaneUVCCamera.h"

namespace ox::api {

// Every QBI, QBS/QBM and ZEPS/ZEPM camera.
using MakerKind = CameraKind<OxOrvaneCamera>;
// The maker's USB cameras, which have a bridge.
using MakerUsbKind = CameraKind<OxOrvaneUVCCamera>;

}  // namespace ox::api
