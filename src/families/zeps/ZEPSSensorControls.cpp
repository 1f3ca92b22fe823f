/*
 * Lets the shared property codec reach the sensor sub-device's V4L2 controls by controller
 * register: ReadValue and WriteValue turn a register into the control standing for it, then Read
 * and Write send one ioctl through the camera's transport slot. The slot is held by reference, so
 * a transport opened or closed later is seen at once, and this object must not outlive the slot.
 * The Get overloads add an auto flag taken from a separate mode control.
 */
#include "families/zeps/ZEPSSensorControls.h"

#include <array>

#include "camera/isp/PropertyRegisters.h"

namespace {

// The driver's control of each property the controller keeps in a
// register; the controls beyond the standard set are private to the
// module's driver.
struct PropertyControl {
  OX_ISP_IMAGE_PROPERTIES property;
  uint32_t id;
};

constexpr uint32_t kDenoiseControl = 0x982902;

constexpr std::array<PropertyControl, 13> kPropertyControls{{
    {OX_ISP_BRIGHTNESS, V4L2_CID_BRIGHTNESS},
    {OX_ISP_CONTRAST, V4L2_CID_CONTRAST},
    {OX_ISP_SATURATION, V4L2_CID_SATURATION},
    {OX_ISP_GAMMA, V4L2_CID_GAMMA},
    {OX_ISP_SHARPNESS, V4L2_CID_SHARPNESS},
    {OX_ISP_DENOISE, kDenoiseControl},
    {OX_ISP_BACKLIGHT_COMPENSATION, V4L2_CID_BACKLIGHT_COMPENSATION},
    {OX_ISP_DIGITAL_ZOOM, V4L2_CID_ZOOM_ABSOLUTE},
    {OX_ISP_PAN, V4L2_CID_PAN_ABSOLUTE},
    {OX_ISP_TILT, V4L2_CID_TILT_ABSOLUTE},
    {OX_ISP_EXPOSURE_TIME, V4L2_CID_EXPOSURE},
    {OX_ISP_GAIN, V4L2_CID_GAIN},
    {OX_ISP_WHITE_BALANCE_TEMPERATURE, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
}};

// The control standing for controller register `reg`, or 0.
uint32_t ControlOfRegister(uint32_t reg) {
  // Linear scan: each entry's property is looked up in the controller's map, a property missing
  // from the map is skipped, and the first whose register equals reg wins.
  for (const auto& entry : kPropertyControls) {
    const auto* row =
        ox::isp::FindPropertyRegister(ox::isp::ModuleControllerProperties(), entry.property);
    if (row && row->reg == reg) return entry.id;
  }
  // No entry uses id 0, so it can only mean no match; ReadValue and WriteValue turn it into -1.
  return 0;
}

}  // namespace

ZEPSSensorControls::ZEPSSensorControls(const std::shared_ptr<CameraControl>& control)
    : control(control) {}

int ZEPSSensorControls::Read(uint32_t id, int32_t& value) {
  if (!control) return -1;
  v4l2_control request{id, 0};
  const int result = control->GetV4L2Control(&request);
  // A failed ioctl's result is passed through and value is left untouched.
  if (result != 0) return result;
  value = request.value;
  return 0;
}

int ZEPSSensorControls::Write(uint32_t id, int32_t value) {
  if (!control) return -1;
  v4l2_control request{id, value};
  return control->SetV4L2Control(&request);
}

// Width is ignored because a control always carries the whole value as one int32.
int ZEPSSensorControls::ReadValue(uint32_t reg, ox::isp::ValueWidth /*width*/, uint32_t& raw) {
  const uint32_t id = ControlOfRegister(reg);
  int32_t value = 0;
  if (id == 0 || Read(id, value) != 0) return -1;
  // The conversion is modular, so a control value of -1 arrives as 0xFFFFFFFF for the codec to
  // decode.
  raw = static_cast<uint32_t>(value);
  return 0;
}

int ZEPSSensorControls::WriteValue(uint32_t reg, ox::isp::ValueWidth /*width*/, uint32_t raw) {
  const uint32_t id = ControlOfRegister(reg);
  if (id == 0) return -1;
  return Write(id, static_cast<int32_t>(raw));
}

// The driver's controls carry the module controller's encodings.
const ox::isp::PropertyMap& ZEPSSensorControls::Properties() const {
  return ox::isp::ModuleControllerProperties();
}

int ZEPSSensorControls::Get(uint32_t id, int& value, int& autoFlag) {
  int32_t read = 0;
  if (Read(id, read) != 0) return -1;
  value = read;
  autoFlag = 0;
  return 0;
}

int ZEPSSensorControls::Get(uint32_t id, uint32_t modeId, bool (*automatic)(int32_t mode),
                            int& value, int& autoFlag) {
  int32_t read = 0;
  int flag = 0;
  // Both reads must succeed before either output is written; the value is read before the mode.
  if (Read(id, read) != 0 || AutoFlag(modeId, automatic, flag) != 0) return -1;
  value = read;
  autoFlag = flag;
  return 0;
}

int ZEPSSensorControls::AutoFlag(uint32_t modeId, bool (*automatic)(int32_t mode), int& flag) {
  int32_t mode = 0;
  if (Read(modeId, mode) != 0) return -1;
  // automatic is called without a null check, so callers must always pass a function.
  flag = automatic(mode) ? 1 : 0;
  return 0;
}
