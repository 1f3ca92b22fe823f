// The camera every V4L2 device can be: streams through its streamer, answers
// the standard UVC image properties through V4L2 controls, and knows the USB
// identity and bus speed of a USB camera.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <string>

#include "camera/OxCamera.h"
#include "log/OxLogger.h"

// The V4L2 control of a UVC property; brightness for 0 and for any value
// outside 1 to 16.
uint32_t PropIdToV4L2Control(OX_UVC_IMAGE_PROPERTIES prop);

class OxGenericCamera : public OxCamera {
 public:
  // Determines the hardware id and USB speed of a USB camera at once.
  explicit OxGenericCamera(const cameraInfo& info);

  // Streaming goes to the streamer; without one (camera not open) -1, and
  // OX_FRAME_ERROR from GetImage.
  int GetFormatList(std::vector<OxFormat>& list) override;
  int GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) override;
  int GetImage(uint8_t* buffer, size_t capacity, int* size, uint16_t timeoutMs) override;
  int SetFormat(OxFormat format) override;
  int StartStreaming() override;
  int StopStreaming() override;

  // "vid_xxxx&pid_xxxx" of a USB camera whose ids are both known; "" otherwise.
  std::string GetHardwareID();
  // The USB product id as four lower-case hexadecimal digits.
  std::string GetProductID() const;
  // -1 when the camera is not USB or its speed could not be determined.
  int GetUSBDeviceSpeed(OX_USB_DEVICE_SPEED& speed);

  // The UVC properties need an open USB camera; `flag` is the automatic
  // mode of white balance and exposure and 0 for the others.
  int GetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long& value, int& flag);
  int GetUVCImageProcessingRange(OX_UVC_IMAGE_PROPERTIES prop, long& min, long& max, long& step,
                                 long& def);
  int SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES prop, long value, int flag);

 private:
  int GetUSBHardwareIDPrivate();
  int GetUSBDeviceSpeedPrivate();
  bool IsUsb() const;
  // Logs under `site` that the operation needs an open camera (or, on an
  // open MIPI camera, a MIPI streamer); returns `result`.
  int NotOpen(OxCallSite site, int result) const;
  // Whether `prop` is a UVC property and the camera is on USB; logs
  // "<operation> failed: ..." otherwise (the interface message at
  // `interfaceLevel`).
  bool AcceptsUvcRequest(OxCallSite site, OX_UVC_IMAGE_PROPERTIES prop,
                         spdlog::level::level_enum interfaceLevel) const;
  // The control transport's calls; -1 when the camera is not open.
  int ReadControl(uint32_t id, int32_t& value);
  int WriteControl(uint32_t id, int32_t value);
  // Manual exposure, or automatic: full auto where the camera takes it,
  // aperture priority where it refuses full auto.
  int WriteExposureMode(bool automatic);

  OX_USB_DEVICE_SPEED usbSpeed = OX_USB_SPEED_UNKNOWN;
  std::string hardwareId;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};
