#include "families/CameraFactory.h"

#include "camera/OxGenericCamera.h"
#include "families/qbi/OxQBICamera.h"
#include "families/qbs/OxQBSCamera.h"
#include "families/zeps/OxZEPSCamera.h"

namespace ox::families {

namespace {

bool IsFamilySOrM(OX_CAMERA_PRODUCT_TYPE type) {
  return type == OX_CAMERA_PRODUCT_S || type == OX_CAMERA_PRODUCT_M;
}

}  // namespace

CameraClass CameraClassFor(const cameraInfo& record) {
  if (record.interfaceType == OX_CAMERA_INTERFACE_MIPI) {
    return IsFamilySOrM(record.productType) ? CameraClass::ZEPS : CameraClass::Generic;
  }
  if (IsFamilySOrM(record.productType)) return CameraClass::QBS;
  if (record.productType == OX_CAMERA_PRODUCT_I) return CameraClass::QBI;
  return CameraClass::Generic;
}

std::shared_ptr<OxCamera> MakeCamera(const cameraInfo& record) {
  const CameraClass cameraClass = CameraClassFor(record);
  if (cameraClass == CameraClass::QBS) return std::make_shared<OxQBSCamera>(record);
  if (cameraClass == CameraClass::ZEPS) return std::make_shared<OxZEPSCamera>(record);
  if (cameraClass == CameraClass::QBI) return std::make_shared<OxQBICamera>(record);
  // Every unmatched class, including Generic itself, ends here.
  return std::make_shared<OxGenericCamera>(record);
}

}  // namespace ox::families
