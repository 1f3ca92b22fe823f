/*
 * Exposes the USB queries of OxGenericCamera as free functions. Each one passes its camera, its
 * own name from __func__ and a lambda to WithCameraOfKind<UsbGenericKind>, and the lambda calls
 * the matching method. The lambda captures the caller's output references, so values land in them
 * directly, and it returns the camera method's int.
 */
#include <orvanesdk/OxApi.h>

#include "api/EntryFrame.h"

using ox::api::UsbGenericKind;
using ox::api::WithCameraOfKind;

int OxGetUVCImageProcessing(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES property,
                            long& value, int& flag) {
  return WithCameraOfKind<UsbGenericKind>(__func__, camera, [&](OxGenericCamera& c) {
    return c.GetUVCImageProcessing(property, value, flag);
  });
}

int OxSetUVCImageProcessing(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES property,
                            long value, int flag) {
  return WithCameraOfKind<UsbGenericKind>(__func__, camera, [&](OxGenericCamera& c) {
    return c.SetUVCImageProcessing(property, value, flag);
  });
}

int OxGetUVCImageProcessingRange(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES property,
                                 long& min, long& max, long& step, long& def) {
  return WithCameraOfKind<UsbGenericKind>(__func__, camera, [&](OxGenericCamera& c) {
    return c.GetUVCImageProcessingRange(property, min, max, step, def);
  });
}

int OxGetUSBDeviceSpeed(std::shared_ptr<OxCamera> camera, OX_USB_DEVICE_SPEED& speed) {
  return WithCameraOfKind<UsbGenericKind>(
      __func__, camera, [&](OxGenericCamera& c) { return c.GetUSBDeviceSpeed(speed); });
}

int OxGetHardwareID(std::shared_ptr<OxCamera> camera, std::string& id) {
  return WithCameraOfKind<UsbGenericKind>(__func__, camera, [&](OxGenericCamera& c) {
    id = c.GetHardwareID();
    // A camera without a hardware id answers "" (not USB, or a vendor or product id of 0). That
    // empty text becomes -1, and `id` is still overwritten with it.
    return id.empty() ? -1 : 0;
  });
}
