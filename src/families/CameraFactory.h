// Which class a discovered camera becomes, and making it: the one place
// that knows every camera family.
#pragma once

#include <memory>

#include "camera/OxCamera.h"
#include "common/CameraInfo.h"

namespace ox::families {

enum class CameraClass { Generic, ZEPS, QBS, QBI };

// The class a record becomes, from its interface and product type.
CameraClass CameraClassFor(const cameraInfo& record);

// The camera object of a record.
std::shared_ptr<OxCamera> MakeCamera(const cameraInfo& record);

}  // namespace ox::families
