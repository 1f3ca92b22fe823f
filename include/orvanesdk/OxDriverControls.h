// The controls a camera's V4L2 driver offers on its video node, all of them,
// as the driver describes them: the standard UVC properties of OxApi.h are a
// few of these, under the SDK's own names.
#pragma once

#include <orvanesdk/OxExport.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OxCamera;

/// Kinds of driver control; the values are V4L2's (V4L2_CTRL_TYPE_*), and a
/// kind not named here (a compound control) keeps its V4L2 value.
enum OX_DRIVER_CONTROL_TYPE : uint32_t {
  OX_DRIVER_CONTROL_INTEGER = 1,
  OX_DRIVER_CONTROL_BOOLEAN = 2,
  OX_DRIVER_CONTROL_MENU = 3,    ///< items named by the driver
  OX_DRIVER_CONTROL_BUTTON = 4,  ///< an action; it has no value
  OX_DRIVER_CONTROL_INTEGER64 = 5,
  OX_DRIVER_CONTROL_STRING = 7,  ///< its text is not read
  OX_DRIVER_CONTROL_BITMASK = 8,
  OX_DRIVER_CONTROL_INTEGER_MENU = 9,  ///< items are numbers
};

/// Flags of a driver control; the bits are V4L2's (V4L2_CTRL_FLAG_*).
enum OX_DRIVER_CONTROL_FLAG : uint32_t {
  OX_DRIVER_CONTROL_FLAG_GRABBED = 0x0002,  ///< busy: streaming holds it
  OX_DRIVER_CONTROL_FLAG_READ_ONLY = 0x0004,
  OX_DRIVER_CONTROL_FLAG_UPDATE = 0x0008,    ///< setting it changes other controls
  OX_DRIVER_CONTROL_FLAG_INACTIVE = 0x0010,  ///< set aside by another control (an automatic mode)
  OX_DRIVER_CONTROL_FLAG_SLIDER = 0x0020,
  OX_DRIVER_CONTROL_FLAG_WRITE_ONLY = 0x0040,
  OX_DRIVER_CONTROL_FLAG_VOLATILE = 0x0080,  ///< the device changes it by itself
  OX_DRIVER_CONTROL_FLAG_HAS_PAYLOAD = 0x0100,
  OX_DRIVER_CONTROL_FLAG_EXECUTE_ON_WRITE = 0x0200,
  OX_DRIVER_CONTROL_FLAG_MODIFY_LAYOUT = 0x0400,
  OX_DRIVER_CONTROL_FLAG_DYNAMIC_ARRAY = 0x0800,
};

/// One item of a menu control: the value that selects it, and its name (for
/// an integer menu, the number it stands for, in decimal).
struct OxDriverMenuItem {
  int64_t index;
  std::string name;
};

/// One control of a camera's driver.
struct OxDriverControl {
  uint32_t id;       ///< the V4L2 control id (V4L2_CID_*)
  std::string name;  ///< as the driver names it, such as "Power Line Frequency"
  std::string
      controlClass;  ///< the driver's heading of its class, such as "User Controls"; "" without one
  OX_DRIVER_CONTROL_TYPE type;
  int64_t minimum;
  int64_t maximum;
  uint64_t step;
  int64_t defaultValue;
  uint32_t flags;  ///< OX_DRIVER_CONTROL_FLAG_* bits
  /// Whether `value` holds the current value: false for write-only controls,
  /// buttons, strings, compound controls and a control the driver refused to read.
  bool hasValue;
  int64_t value;
  /// Menu and integer-menu controls: the items the driver offers, by index;
  /// an index between minimum and maximum that is missing is not offered.
  std::vector<OxDriverMenuItem> menu;
};

/// Lists every control the driver of the camera's video node offers, in the
/// driver's order (by class, then id), with its current value and the items
/// of its menu; disabled controls are left out. The camera need not be open.
/// 0 (an empty list for a node without controls), or -1 when the node cannot
/// be opened or the driver fails the enumeration, with `controls` untouched.
ORVANESDK_API int OxGetDriverControls(std::shared_ptr<OxCamera> camera,
                                      std::vector<OxDriverControl>& controls);
