// The number N of a capture node /dev/videoN, as camera records carry it.
#pragma once

#include <cstdint>
#include <string>

// The first run of decimal digits in `path`; 0 when there is none (or when
// it is too long to be a node number).
int32_t VideoIndexOf(const std::string& path);
