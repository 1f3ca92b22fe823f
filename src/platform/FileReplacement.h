// Writing a file the caller names so that it never holds half of its new
// content: the bytes go to a file beside it, reach the disk, and only then
// take its name. A full disk, a failed device read or a killed process
// leaves the old file (or none) under the name, never a cut one.
//
// Caller-named files are files of this machine even on the virtual board,
// so this works on the real file system directly.
#pragma once

#include <cstddef>
#include <string>

namespace ox::platform {

enum class FileReplacement {
  Done,
  CannotCreate,  // nothing could be created beside the path (missing folder, no permission)
  CannotWrite,   // writing, flushing or renaming failed; the path is as it was
};

// Replaces the file at `path` with `size` bytes at `data`. errno tells why
// when the result is not Done.
FileReplacement ReplaceFile(const std::string& path, const void* data, size_t size);

}  // namespace ox::platform
