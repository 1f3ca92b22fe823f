// Loading the virtual board, which lives in its own shared object,
// liborvanesdk-virtual.so, installed beside the library (or left out of a
// board image altogether).
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

namespace ox::platform {

// The folder the library was loaded from: where the virtual board is
// installed, and in a build tree where it was built.
std::string LibraryFolder();

// The board `board` ("default" or a board file) of the liborvanesdk-virtual.so
// in `folder`, or nullptr with the reason in `error` ("virtual board not
// installed: ..."). A loaded board stays loaded until the process ends.
std::unique_ptr<Platform> LoadVirtualBoard(const std::string& folder, const std::string& board,
                                           std::string& error);

}  // namespace ox::platform
