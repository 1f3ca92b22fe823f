// The one function that liborvanesdk-virtual.so exports: the library finds
// it with dlsym and asks it for the board of ORVANESDK_VIRTUAL_BOARD.
//
// The board is a Platform, a C++ object whose layout both sides take from
// this source tree, so the library passes its version and a board of any
// other version refuses to load.
#pragma once

#include "platform/Platform.h"

namespace ox::platform {

inline constexpr char kVirtualBoardLibrary[] = "liborvanesdk-virtual.so";
inline constexpr char kVirtualBoardEntryPoint[] = "orvanesdk_virtual_board";

}  // namespace ox::platform

// Returns the board `board` ("default" or the path of a board file), owned
// by the caller, or nullptr when `libraryVersion` is not the version the
// board was built for. A board file that cannot be loaded gives a board
// without devices (reported on standard error), never nullptr.
extern "C" ox::platform::Platform* orvanesdk_virtual_board(const char* libraryVersion,
                                                           const char* board);
