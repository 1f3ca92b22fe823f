// The MD5 digest (RFC 1321) that seals a module's calibration block,
// computed by GLib.
#pragma once

#include <array>
#include <cstdint>

#include "common/Span.h"

namespace ox::formats {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest ComputeMd5(ByteSpan bytes);

}  // namespace ox::formats
