// What liborvanesdk-virtual.so exports: the board of ORVANESDK_VIRTUAL_BOARD
// for the library that loads it.
#include <cstring>

#include "platform/VirtualBoardEntry.h"
#include "virtual/Board.h"

extern "C" __attribute__((visibility("default"))) ox::platform::Platform* orvanesdk_virtual_board(
    const char* libraryVersion, const char* board) {
  if (!libraryVersion || std::strcmp(libraryVersion, ORVANESDK_VERSION) != 0) return nullptr;
  return ox::virt::MakeBoardFromEnvironment(board ? board : "default").release();
}
