// The ISP properties of a ZEPS module as its kernel driver offers them:
// V4L2 controls of the sensor sub-device whose values are the module
// controller's register encodings. As a ValueTransport it is addressed by
// the controller register a control stands for, so that the one property
// codec serves the registers of the USB modules and the controls here.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/control/CameraControl.h"
#include "camera/isp/ValueTransport.h"

class ZEPSSensorControls : public ox::isp::ValueTransport {
 public:
  // `control` is the camera's transport slot, empty while it is closed.
  explicit ZEPSSensorControls(const std::shared_ptr<CameraControl>& control);

  // The control standing for register `reg`; -1 for a register no control
  // stands for.
  int ReadValue(uint32_t reg, ox::isp::ValueWidth width, uint32_t& raw) override;
  int WriteValue(uint32_t reg, ox::isp::ValueWidth width, uint32_t raw) override;
  const ox::isp::PropertyMap& Properties() const override;

  // The value of control `id`: 0, or the ioctl's result (-1 without a
  // transport).
  int Read(uint32_t id, int32_t& value);
  int Write(uint32_t id, int32_t value);

  // The value of `id` as is, with `autoFlag` 0.
  int Get(uint32_t id, int& value, int& autoFlag);
  // The value of `id`, with `autoFlag` 1 when `automatic` holds for the
  // value of the mode control `modeId`; -1 when either cannot be read.
  int Get(uint32_t id, uint32_t modeId, bool (*automatic)(int32_t mode), int& value, int& autoFlag);
  // `flag` 1 when `automatic` holds for the value of the mode control
  // `modeId`, else 0; -1 when it cannot be read.
  int AutoFlag(uint32_t modeId, bool (*automatic)(int32_t mode), int& flag);

 private:
  const std::shared_ptr<CameraControl>& control;
};
