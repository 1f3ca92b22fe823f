// Image files that the caller names (boot-data images, module firmware
// images) are read whole, then parsed as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ox::firmware {

// No image the SDK reads comes near this; the bound keeps a wrong path (a
// device node that never ends) from filling memory.
inline constexpr size_t kMaxImageFileSize = size_t{64} << 20;

// Replaces `bytes` with the file's content, at most kMaxImageFileSize bytes
// of it. False when the file cannot be opened. A read that fails part-way
// keeps what came before the failure: an image cut short that way is found
// short by its parser.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace ox::firmware
