// The V4L2 controls of a UVC camera as uvcvideo presents them: one set per
// camera, reached through every capture node of the camera.
//
// Semantics follow the driver: unknown ids and control classes answer EINVAL
// and EACCES; integers are rounded to the step from the minimum and clamped
// (unsigned controls clamp as unsigned numbers, so a negative value lands on
// the maximum); booleans clamp to 0/1; menu values outside the menu range
// answer ERANGE and indices the device does not offer EINVAL; a control
// whose automatic master is not in its manual position answers EACCES, as
// the camera stalls with "wrong state".
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "virtual/DeviceStateStore.h"

namespace ox::virt {

struct ControlDefinition {
  uint32_t id = 0;
  std::string name;
  uint32_t type = V4L2_CTRL_TYPE_INTEGER;  // INTEGER, BOOLEAN or MENU
  bool isSigned = false;                   // the UVC data type of an integer control
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t step = 1;
  int32_t defaultValue = 0;
  std::map<int32_t, std::string> menu;  // the indices the device offers, with their names
  bool readable = true;
  bool writable = true;
  uint32_t masterId = 0;     // automatic mode that governs this control
  int32_t masterManual = 0;  // the master's value in which this control may be set
};

class UvcControls {
 public:
  UvcControls(std::vector<ControlDefinition> definitions, std::shared_ptr<DeviceStateStore> store);

  // VIDIOC_QUERYCTRL, VIDIOC_QUERYMENU, VIDIOC_G_CTRL, VIDIOC_S_CTRL: 0 or a
  // negative errno.
  int Query(v4l2_queryctrl& query);
  int QueryMenu(v4l2_querymenu& menu);
  int Get(v4l2_control& control);
  int Set(v4l2_control& control);
  // VIDIOC_QUERY_EXT_CTRL: the VIDIOC_QUERYCTRL answer in the extended
  // record, as uvcvideo fills it (one 32-bit element, no dimensions).
  int QueryExtended(v4l2_query_ext_ctrl& query);
  // VIDIOC_G_EXT_CTRLS with the video core's checks before the driver's:
  // the current or default values; a class in `which` holds only its own
  // controls. Every id is checked before any is read (error_idx = count
  // when one is refused); a read that fails sets error_idx to its index.
  int GetExtended(v4l2_ext_controls& controls);

  const std::vector<ControlDefinition>& Definitions() const { return definitions; }

 private:
  const ControlDefinition* Find(uint32_t id) const;
  // A class heading of one of the camera's controls.
  bool IsClassId(uint32_t id) const;
  // Whether `id` may be read or written: 0, EACCES or EINVAL as the driver checks.
  int Access(uint32_t id, bool write, const ControlDefinition*& definition) const;
  // Current values: the saved ones over the board's defaults.
  std::map<uint32_t, int32_t> Values();
  std::map<uint32_t, int32_t> Parse(const std::string& payload);
  int Adjust(const ControlDefinition& definition, int32_t& value) const;
  bool Locked(const ControlDefinition& definition, const std::map<uint32_t, int32_t>& values) const;

  std::vector<ControlDefinition> definitions;  // ascending id
  std::shared_ptr<DeviceStateStore> store;
};

}  // namespace ox::virt
