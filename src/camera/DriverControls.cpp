/*
 * Enumerates every control of a V4L2 node into OxDriverControl records. ReadDriverControls walks
 * the driver's list one id at a time through ControlNode::QueryNext, which switches once to the
 * older query and stays there. Describe copies each answer, which is then given its current value
 * and menu items where its type allows. Control-class markers are not reported but name the class
 * of the controls after them. Types and flags pass through as raw V4L2 numbers, which the
 * static_asserts pin.
 */
#include "camera/DriverControls.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "log/OxLogger.h"
#include "platform/UniqueFd.h"

namespace ox::camera {
namespace {

constexpr uint32_t V4l2(OX_DRIVER_CONTROL_TYPE type) {
  return type;
}
// Describe casts query.type and copies query.flags unchanged, so a public constant that drifted
// from its V4L2 value breaks the build here instead of mislabelling controls.
static_assert(V4l2(OX_DRIVER_CONTROL_MENU) == V4L2_CTRL_TYPE_MENU &&
              V4l2(OX_DRIVER_CONTROL_INTEGER_MENU) == V4L2_CTRL_TYPE_INTEGER_MENU &&
              V4l2(OX_DRIVER_CONTROL_INTEGER64) == V4L2_CTRL_TYPE_INTEGER64);
static_assert(OX_DRIVER_CONTROL_FLAG_READ_ONLY == V4L2_CTRL_FLAG_READ_ONLY &&
              OX_DRIVER_CONTROL_FLAG_INACTIVE == V4L2_CTRL_FLAG_INACTIVE &&
              OX_DRIVER_CONTROL_FLAG_WRITE_ONLY == V4L2_CTRL_FLAG_WRITE_ONLY &&
              OX_DRIVER_CONTROL_FLAG_DYNAMIC_ARRAY == V4L2_CTRL_FLAG_DYNAMIC_ARRAY);

// A menu is a handful of items; a driver that claims a vast index range is
// asked about this many at most.
constexpr int64_t kMostMenuIndices = 1024;

class ControlNode {
 public:
  explicit ControlNode(const std::string& path)
      : fd(platform::Current().Open(path, O_RDWR | O_NONBLOCK)) {}

  bool IsOpen() const { return fd.isValid(); }
  // 0, or the errno of the request.
  int Request(unsigned long request, void* argument) const {
    return platform::Current().Ioctl(fd.get(), request, argument) == 0 ? 0 : errno;
  }

  // The control after `previous` (0: the first): VIDIOC_QUERY_EXT_CTRL, or,
  // from a driver that predates it (uvcvideo before it learnt the extended
  // query), VIDIOC_QUERYCTRL's answer in the extended record. 0 or the errno.
  int QueryNext(uint32_t previous, v4l2_query_ext_ctrl& query) {
    // Cleared first so the fallback record carries no fields left from the previous control, such
    // as its array dimensions.
    query = v4l2_query_ext_ctrl{};
    query.id = previous | V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    if (extended) {
      const int error = Request(VIDIOC_QUERY_EXT_CTRL, &query);
      // Only ENOTTY (request unknown) switches to the fallback; EINVAL at the end of the list and
      // other errors return as they are. After one ENOTTY, `extended` stays false for this node.
      if (error != ENOTTY) return error;
      extended = false;
    }
    v4l2_queryctrl basic{};
    basic.id = previous | V4L2_CTRL_FLAG_NEXT_CTRL;
    if (const int error = Request(VIDIOC_QUERYCTRL, &basic)) return error;
    query.id = basic.id;
    query.type = basic.type;
    std::memcpy(query.name, basic.name, sizeof query.name);
    query.minimum = basic.minimum;
    query.maximum = basic.maximum;
    query.step = static_cast<uint32_t>(basic.step);
    query.default_value = basic.default_value;
    query.flags = basic.flags;
    query.elem_size = sizeof(int32_t);
    query.elems = 1;
    return 0;
  }

 private:
  platform::UniqueFd fd;
  bool extended = true;
};

bool HasReadableValue(const v4l2_query_ext_ctrl& query) {
  // Payload controls keep their value behind a pointer rather than in value/value64, and
  // write-only ones cannot be read. The listed types are those whose value fits a plain 32- or
  // 64-bit field.
  if (query.flags & (V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_HAS_PAYLOAD)) return false;
  switch (query.type) {
    case V4L2_CTRL_TYPE_INTEGER:
    case V4L2_CTRL_TYPE_BOOLEAN:
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER64:
    case V4L2_CTRL_TYPE_BITMASK:
    case V4L2_CTRL_TYPE_INTEGER_MENU: return true;
    default: return false;
  }
}

void ReadValue(const ControlNode& node, OxDriverControl& control) {
  v4l2_ext_control value{};
  value.id = control.id;
  v4l2_ext_controls request{};
  request.which = V4L2_CTRL_WHICH_CUR_VAL;
  request.count = 1;
  request.controls = &value;
  // A failed read is only logged. hasValue stays false from Describe's zeroed record, and the
  // control is still listed.
  if (const int error = node.Request(VIDIOC_G_EXT_CTRLS, &request)) {
    OX_DEBUG("{}: control 0x{:08x} cannot be read: {}", control.name, control.id,
             std::strerror(error));
    return;
  }
  control.hasValue = true;
  control.value = control.type == OX_DRIVER_CONTROL_INTEGER64 ? value.value64 : value.value;
}

void ReadMenu(const ControlNode& node, OxDriverControl& control) {
  // Asks at most 1024 indices from minimum. With minimum 0, maximum 100000 asks 0 to 1023 and
  // maximum 3 asks 0 to 3; a maximum below minimum asks none. Refused indices leave gaps instead
  // of ending the list.
  const int64_t last = std::min(control.maximum, control.minimum + kMostMenuIndices - 1);
  for (int64_t index = control.minimum; index <= last; ++index) {
    v4l2_querymenu item{};
    item.id = control.id;
    item.index = static_cast<uint32_t>(index);
    if (node.Request(VIDIOC_QUERYMENU, &item) != 0) continue;  // an index not offered
    // An integer menu's item is its 64-bit value as decimal text. Other menus use the name,
    // bounded by the field size in case it has no terminating zero.
    control.menu.push_back(
        {index,
         control.type == OX_DRIVER_CONTROL_INTEGER_MENU
             ? std::to_string(item.value)
             : std::string(reinterpret_cast<const char*>(item.name),
                           strnlen(reinterpret_cast<const char*>(item.name), sizeof item.name))});
  }
}

OxDriverControl Describe(const v4l2_query_ext_ctrl& query, const std::string& controlClass) {
  OxDriverControl control{};
  control.id = query.id;
  control.name.assign(query.name, strnlen(query.name, sizeof query.name));
  control.controlClass = controlClass;
  control.type = static_cast<OX_DRIVER_CONTROL_TYPE>(query.type);
  control.minimum = query.minimum;
  control.maximum = query.maximum;
  control.step = query.step;
  control.defaultValue = query.default_value;
  control.flags = query.flags;
  return control;
}

}  // namespace

int ReadDriverControls(const std::string& devicePath, std::vector<OxDriverControl>& controls) {
  ControlNode node(devicePath);
  if (!node.IsOpen()) {
    OX_DEBUG("{}: cannot open: {}", devicePath, std::strerror(errno));
    return -1;
  }
  std::vector<OxDriverControl> found;
  std::string controlClass;
  v4l2_query_ext_ctrl query{};
  uint32_t previous = 0;
  for (;;) {
    const int error = node.QueryNext(previous, query);
    if (error == EINVAL) break;  // past the last control
    // A node whose driver keeps no control list knows neither request.
    if (error == ENOTTY && previous == 0) break;
    // Ids must rise strictly, since a driver answering the same id again would loop forever; that
    // case sets errno to EIO.
    if (error != 0 || query.id <= previous) {
      OX_DEBUG("{}: control enumeration failed after 0x{:08x}: {}", devicePath, previous,
               error != 0 ? std::strerror(error) : "the driver went backwards");
      errno = error != 0 ? error : EIO;
      return -1;
    }
    previous = query.id;
    if (query.type == V4L2_CTRL_TYPE_CTRL_CLASS) {
      controlClass.assign(query.name, strnlen(query.name, sizeof query.name));
      continue;
    }
    if (query.flags & V4L2_CTRL_FLAG_DISABLED) continue;
    OxDriverControl control = Describe(query, controlClass);
    if (HasReadableValue(query)) ReadValue(node, control);
    if (query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU)
      ReadMenu(node, control);
    found.push_back(std::move(control));
  }
  controls = std::move(found);
  return 0;
}

}  // namespace ox::camera
