// The /dev/videoN node of a media graph's capture entity (an ISI channel,
// a CSI-2 receiver's DMA engine). It identifies itself as a media-
// controller-centric capture node; capture itself is not simulated on
// these nodes yet: every other request answers ENOTTY.
#pragma once

#include <string>

#include "virtual/CharDevice.h"

namespace ox::virt {

struct MediaVideoIdentity {
  std::string driver;
  std::string card;  // the entity's name
  std::string busInfo;
  uint32_t version = 0;  // the kernel's version code
};

class MediaVideoNode : public CharDevice {
 public:
  explicit MediaVideoNode(MediaVideoIdentity identity) : identity(std::move(identity)) {}
  int Ioctl(unsigned long request, void* argument) override;

 private:
  MediaVideoIdentity identity;
};

}  // namespace ox::virt
