/*
 * Implements the generic camera on top of OxCamera's streamer and control transport. Streaming
 * calls go to the streamer once Open has made it, and before that they log and fail. The UVC image
 * properties map through kUvcControls to V4L2 control ids and are read and written as plain V4L2
 * controls; white balance and exposure also drive their automatic-mode controls. The USB hardware
 * id and bus speed are worked out once in the constructor from the record, udevadm and the USB
 * device list, and the getters return the stored results.
 */
#include "camera/OxGenericCamera.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "camera/UsbDeviceMatch.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "platform/ShellQuote.h"

namespace {

// Controls of the UVC properties 1 to 16; 0 (brightness) and anything else
// read brightness.
constexpr std::array<uint32_t, 16> kUvcControls = {
    V4L2_CID_CONTRAST,
    V4L2_CID_HUE,
    V4L2_CID_SATURATION,
    V4L2_CID_SHARPNESS,
    V4L2_CID_GAMMA,
    V4L2_CID_COLORFX_CBCR,
    V4L2_CID_WHITE_BALANCE_TEMPERATURE,
    V4L2_CID_BACKLIGHT_COMPENSATION,
    V4L2_CID_GAIN,
    V4L2_CID_PAN_ABSOLUTE,
    V4L2_CID_TILT_ABSOLUTE,
    V4L2_CID_ROTATE,
    V4L2_CID_ZOOM_ABSOLUTE,
    V4L2_CID_EXPOSURE_ABSOLUTE,
    V4L2_CID_IRIS_ABSOLUTE,
    V4L2_CID_FOCUS_ABSOLUTE,
};

bool IsUvcProperty(OX_UVC_IMAGE_PROPERTIES prop) {
  return prop >= OX_UVC_BRIGHTNESS && prop <= OX_UVC_FOCUS;
}

std::string HexId(uint16_t id) {
  return fmt::format("{:04x}", id);
}

// The output of a shell command without its trailing line ends.
std::string TrimLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

uint32_t PropIdToV4L2Control(OX_UVC_IMAGE_PROPERTIES prop) {
  // The index is prop - 1. Prop 1 gives V4L2_CID_CONTRAST, prop 14 gives kUvcControls[13], which
  // is V4L2_CID_EXPOSURE_ABSOLUTE, and prop 16 gives V4L2_CID_FOCUS_ABSOLUTE.
  if (prop < 1 || prop > static_cast<int>(kUvcControls.size())) return V4L2_CID_BRIGHTNESS;
  return kUvcControls[prop - 1];
}

// The hardware id runs first because the speed lookup matches devices against the vendorId and
// productId it stores. In the other order it would compare against 0.
OxGenericCamera::OxGenericCamera(const cameraInfo& info) : OxCamera(info) {
  GetUSBHardwareIDPrivate();
  GetUSBDeviceSpeedPrivate();
}

bool OxGenericCamera::IsUsb() const {
  return info.interfaceType == OX_CAMERA_INTERFACE_USB;
}

int OxGenericCamera::NotOpen(OxCallSite site, int result) const {
  OX_ERROR_AT(site, "Camera is not open: {}", info.devicePath);
  return result;
}

int OxGenericCamera::GetFormatList(std::vector<OxFormat>& list) {
  return streamer ? streamer->GetFormatList(list) : NotOpen(OX_CALL_SITE, -1);
}

int OxGenericCamera::GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) {
  return streamer ? streamer->GetImage(buffer, size, timeoutMs)
                  : NotOpen(OX_CALL_SITE, OX_FRAME_ERROR);
}

int OxGenericCamera::GetImage(uint8_t* buffer, size_t capacity, int* size, uint16_t timeoutMs) {
  return streamer ? streamer->GetImage(buffer, capacity, size, timeoutMs)
                  : NotOpen(OX_CALL_SITE, OX_FRAME_ERROR);
}

int OxGenericCamera::SetFormat(OxFormat format) {
  return streamer ? streamer->SetFormat(format) : NotOpen(OX_CALL_SITE, -1);
}

int OxGenericCamera::StartStreaming() {
  return streamer ? streamer->StartStreaming() : NotOpen(OX_CALL_SITE, -1);
}

int OxGenericCamera::StopStreaming() {
  return streamer ? streamer->StopStreaming() : NotOpen(OX_CALL_SITE, -1);
}

int OxGenericCamera::GetUSBHardwareIDPrivate() {
  if (!IsUsb()) return -1;
  vendorId = info.vendorId;
  productId = info.productId;
  // Vendor 0x1234 and product 0xab give "vid_1234&pid_00ab". If either id is 0, hardwareId stays
  // empty and GetHardwareID returns "".
  if (vendorId != 0 && productId != 0)
    hardwareId = "vid_" + HexId(vendorId) + "&pid_" + HexId(productId);
  return 0;
}

int OxGenericCamera::GetUSBDeviceSpeedPrivate() {
  if (!IsUsb()) return -1;
  auto& platform = ox::platform::Current();
  // The node's sysfs path runs through the USB device it belongs to.
  const auto answer =
      platform.RunCommand("udevadm info -q path -n " + ox::platform::ShellQuote(info.devicePath));
  if (!answer.started) return -1;
  const std::string sysfsPath = TrimLineEnds(answer.output);

  std::vector<ox::platform::UsbDeviceInfo> devices;
  if (platform.Usb().ListDevices(devices) == 0) {
    for (const auto& device : devices) {
      // Vendor and product ids alone cannot tell two identical cameras apart, so the device must
      // also sit on the USB port named in this node's sysfs path. The first such device wins.
      if (device.vendorId != vendorId || device.productId != productId) continue;
      if (!ox::camera::PathHasUsbPort(sysfsPath, ox::camera::UsbPortText(device))) continue;
      usbSpeed = ox::camera::UsbSpeedFromLibusb(device.speed);
      return 0;
    }
  }
  // A failed device list or no matching device leaves the speed unknown, which GetUSBDeviceSpeed
  // reports as -1.
  usbSpeed = OX_USB_SPEED_UNKNOWN;
  return -1;
}

std::string OxGenericCamera::GetHardwareID() {
  return IsUsb() ? hardwareId : std::string();
}

std::string OxGenericCamera::GetProductID() const {
  // productId stays 0 on a camera that is not USB, so this gives "0000" there.
  return HexId(productId);
}

int OxGenericCamera::GetUSBDeviceSpeed(OX_USB_DEVICE_SPEED& speed) {
  if (!IsUsb() || usbSpeed == OX_USB_SPEED_UNKNOWN) return -1;
  speed = usbSpeed;
  return 0;
}

bool OxGenericCamera::AcceptsUvcRequest(OxCallSite site, OX_UVC_IMAGE_PROPERTIES prop,
                                        spdlog::level::level_enum interfaceLevel) const {
  // The property is checked before the interface, so a bad property is always logged as an error,
  // even where the interface message would only be debug.
  if (!IsUvcProperty(prop)) {
    OX_ERROR_AT(site, "{} failed: PropID: {}", site.function, static_cast<int>(prop));
    return false;
  }
  if (!IsUsb()) {
    OX_LOG_AT(site, interfaceLevel, "{} failed: Interface Type: {}", site.function,
              static_cast<int>(info.interfaceType));
    return false;
  }
  return true;
}

int OxGenericCamera::ReadControl(uint32_t id, int32_t& value) {
  if (!control) {
    // EBADF gives the callers' strerror(errno) logs a reason when the camera is not open. `value`
    // is left untouched on any failure.
    errno = EBADF;
    return -1;
  }
  v4l2_control request{id, 0};
  if (control->GetV4L2Control(&request) < 0) return -1;
  value = request.value;
  return 0;
}

int OxGenericCamera::WriteControl(uint32_t id, int32_t value) {
  if (!control) {
    errno = EBADF;
    return -1;
  }
  v4l2_control request{id, value};
  return control->SetV4L2Control(&request) < 0 ? -1 : 0;
}

int OxGenericCamera::WriteExposureMode(bool automatic) {
  if (!automatic) return WriteControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL);
  // The errno of the refused full-auto write decides what happens next. EINVAL or ERANGE retry
  // with aperture priority; anything else, such as EBADF from a closed camera, fails at once.
  if (WriteControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO) == 0) return 0;
  // UVC cameras, and uvcvideo for most of them, offer only manual and
  // aperture priority; full auto is refused as an invalid menu entry.
  if (errno != EINVAL && errno != ERANGE) return -1;
  return WriteControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY);
}

int OxGenericCamera::GetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long& value, int& flag) {
  if (!AcceptsUvcRequest(OX_CALL_SITE, prop, spdlog::level::err)) return -1;
  OX_TRACE("GetUVCImageProcessing: PropID: {}", static_cast<int>(prop));
  // flag starts at 0 so properties without an automatic mode report 0.
  flag = 0;
  int32_t mode = 0;
  if (prop == OX_UVC_WHITE_BALANCE) {
    if (ReadControl(V4L2_CID_AUTO_WHITE_BALANCE, mode) != 0) {
      OX_DEBUG("GetUVCImageProcessing failed: Auto White Balance: {}", std::strerror(errno));
      return -1;
    }
    flag = mode;
  } else if (prop == OX_UVC_EXPOSURE) {
    if (ReadControl(V4L2_CID_EXPOSURE_AUTO, mode) != 0) {
      OX_DEBUG("GetUVCImageProcessing failed: Auto Exposure: {}", std::strerror(errno));
      return -1;
    }
    // Aperture priority is how most UVC cameras expose automatically.
    flag = mode == V4L2_EXPOSURE_AUTO || mode == V4L2_EXPOSURE_APERTURE_PRIORITY ? 1 : 0;
  }
  int32_t current = 0;
  if (ReadControl(PropIdToV4L2Control(prop), current) != 0) {
    OX_DEBUG("GetUVCImageProcessing failed: PropID: {}, Value: {}, Flag: {}",
             static_cast<int>(prop), current, flag);
    return -1;
  }
  value = current;
  return 0;
}

int OxGenericCamera::SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long value, int flag) {
  if (!AcceptsUvcRequest(OX_CALL_SITE, prop, spdlog::level::err)) return -1;
  OX_TRACE("SetUVCImageProcessing: PropID: {}, Value: {}, Flag: {}", static_cast<int>(prop), value,
           flag);
  if (prop == OX_UVC_WHITE_BALANCE) {
    // flag goes to the auto-white-balance control as it is. A flag of 1 leaves the setting to the
    // camera, so `value` is not written.
    if (WriteControl(V4L2_CID_AUTO_WHITE_BALANCE, flag) != 0) {
      OX_DEBUG("SetUVCImageProcessing failed: Auto White Balance: {}", std::strerror(errno));
      return -1;
    }
    if (flag == 1) return 0;
  } else if (prop == OX_UVC_EXPOSURE) {
    // Any nonzero flag asks for automatic exposure. Flag 0 switches to manual and then goes on to
    // write `value`.
    if (WriteExposureMode(flag != 0) != 0) {
      OX_DEBUG("SetUVCImageProcessing failed: Auto Exposure: {}", std::strerror(errno));
      return -1;
    }
    if (flag == 1) return 0;
  }
  if (WriteControl(PropIdToV4L2Control(prop), static_cast<int32_t>(value)) != 0) {
    OX_DEBUG("SetUVCImageProcessing failed: PropID: {}, Value: {}, Flag: {}",
             static_cast<int>(prop), value, flag);
    return -1;
  }
  return 0;
}

int OxGenericCamera::GetUVCImageProcessingRange(OX_UVC_IMAGE_PROPERTIES prop, long& min, long& max,
                                                long& step, long& def) {
  if (!AcceptsUvcRequest(OX_CALL_SITE, prop, spdlog::level::debug)) return -1;
  v4l2_queryctrl query{};
  query.id = PropIdToV4L2Control(prop);
  // A closed camera also fails here, and the log shows the zeroed query.
  if (!control || control->QueryV4L2Control(&query) < 0) {
    OX_DEBUG("GetUVCImageProcessingRange failed: PropID: {}, Min: {}, Max: {}, Step: {}, Def: {}",
             static_cast<int>(prop), query.minimum, query.maximum, query.step, query.default_value);
    return -1;
  }
  min = query.minimum;
  max = query.maximum;
  step = query.step;
  def = query.default_value;
  return 0;
}
