// Canonical form of a path on the board, as realpath(3) gives it, worked out
// through the platform's link status and link reads.
#pragma once

#include <string>

#include "platform/Platform.h"

// `path` (absolute) with every symbolic link and "." / ".." component
// resolved. Throws std::runtime_error ("Filesystem error: ...") when a
// component is missing or the links loop.
std::string CanonicalPath(ox::platform::Platform& system, const std::string& path);
