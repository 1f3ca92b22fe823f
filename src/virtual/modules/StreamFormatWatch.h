// The stream format of a camera's capture node as its bridge passes it to
// the module: width, height and the module's format code (0x50 YUV 4:2:2,
// 0x01 MJPG, 0x00 anything else).
#pragma once

#include <cstdint>
#include <memory>

#include "virtual/UvcFormats.h"

namespace ox::virt {

struct BridgeFormat {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t code = 0;
};

class StreamFormatWatch {
 public:
  // `formats` may be null: there is no stream format to follow.
  explicit StreamFormatWatch(std::shared_ptr<UvcFormats> formats) : formats(std::move(formats)) {}

  // True, with the format, when it differs from the one last reported (the
  // first call reports it).
  bool Changed(BridgeFormat& format);

 private:
  std::shared_ptr<UvcFormats> formats;
  uint32_t last[3] = {0, 0, 0};  // width, height, fourcc last reported
};

}  // namespace ox::virt
