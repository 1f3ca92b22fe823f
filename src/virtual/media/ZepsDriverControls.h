// The V4L2 controls that the maker's module driver ("zeps") registers on
// its sensor sub-device. The driver keeps no values of its own: each
// control is a register (or a field, or a pair of registers) of the module
// controller, written and read over the module's I2C bus whenever the
// control is set or read, so that the registers are the one truth and
// what one process set, the next one finds.
//
// The standard image controls carry the controller's register words as
// their values; the menus (exposure, white balance, effects, power-line
// frequency, trigger) are indices that the driver turns into the
// controller's words. The driver's private controls, in the user class:
//   0x982900 bootstrap-loader mode   0x982903 exposure minimum
//   0x982901 frame-rate limit        0x982904 exposure maximum
//   0x982902 denoise                 0x982905 trigger mode
//
// As the control framework does: VIDIOC_S_CTRL clamps an integer to its
// range and refuses a menu index or boolean outside it (ERANGE); an
// unknown control is EINVAL; a refused transfer surfaces as its errno.
#pragma once

#include <cstdint>
#include <memory>

namespace ox::virt {

class I2cAdapterNode;
class I2cModule;

class ZepsDriverControls {
 public:
  ZepsDriverControls(std::shared_ptr<I2cAdapterNode> adapter, uint8_t address,
                     std::shared_ptr<I2cModule> module);

  static bool IsControlRequest(unsigned long request);
  // VIDIOC_QUERYCTRL (with V4L2_CTRL_FLAG_NEXT_CTRL), VIDIOC_G_CTRL,
  // VIDIOC_S_CTRL: 0 or a negative errno.
  int Request(unsigned long request, void* argument);

  struct Control;

 private:
  int Query(void* argument);
  int Get(const Control& control, int32_t& value);
  int Set(const Control& control, int32_t value);
  int ReadWord(uint16_t reg, uint16_t& word);
  int WriteWord(uint16_t reg, uint16_t word);

  std::shared_ptr<I2cAdapterNode> adapter;
  uint8_t address;
  std::shared_ptr<I2cModule> module;
};

}  // namespace ox::virt
