/*
 * Parses the first digit run with from_chars: "/dev/video12" gives 12, and a run too large for
 * int32_t gives 0.
 */
#include "discovery/VideoIndex.h"

#include <charconv>

int32_t VideoIndexOf(const std::string& path) {
  const auto begin = path.find_first_of("0123456789");
  if (begin == std::string::npos) return 0;
  int32_t index = 0;
  const auto result = std::from_chars(path.data() + begin, path.data() + path.size(), index);
  return result.ec == std::errc() ? index : 0;
}
