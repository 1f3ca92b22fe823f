// The UVC extension units of a camera, reached through UVCIOC_CTRL_QUERY on
// its capture nodes. A camera without one answers ENOENT for every unit, as
// uvcvideo does for a unit id it does not know; a maker's bridge plugs its
// units in here.
#pragma once

#include <linux/uvcvideo.h>

namespace ox::virt {

class ExtensionUnit {
 public:
  virtual ~ExtensionUnit() = default;
  // Answers one query (unit, selector, query code, size, data): 0 or a
  // negative errno. ENOENT for a unit id that is not this device's.
  virtual int Query(uvc_xu_control_query& query) = 0;
};

}  // namespace ox::virt
