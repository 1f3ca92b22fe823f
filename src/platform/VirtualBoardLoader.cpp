/*
 * Finds the folder this library was loaded from and loads the virtual board library there, asking
 * its exported entry point for a board built for this library's version. On failure the result is
 * null and error holds a message naming the board library.
 */
#include "platform/VirtualBoardLoader.h"

#include <dlfcn.h>

#include "platform/VirtualBoardEntry.h"

namespace ox::platform {
namespace {

constexpr char kNotInstalled[] = "virtual board not installed: ";

}  // namespace

// dladdr on a function of this library gives the file it came from; "." when that fails.
// /opt/sdk/lib/libx.so gives /opt/sdk/lib, and /libx.so gives /.
std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) {
    return ".";
  }
  const std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::unique_ptr<Platform> LoadVirtualBoard(const std::string& folder, const std::string& board,
                                           std::string& error) {
  const std::string path = folder + "/" + kVirtualBoardLibrary;
  // Never closed once it made a board: the board's code lives in it.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    error = std::string(kNotInstalled) + kVirtualBoardLibrary + " (" + dlerror() + ")";
    return nullptr;
  }
  auto* entry =
      reinterpret_cast<decltype(&orvanesdk_virtual_board)>(dlsym(library, kVirtualBoardEntryPoint));
  // A missing entry point and a version refusal end in the same message.
  Platform* platform = entry ? entry(ORVANESDK_VERSION, board.c_str()) : nullptr;
  if (!platform) {
    error = std::string(kNotInstalled) + kVirtualBoardLibrary + " (" + path +
            " is not the virtual board of OrvaneSDK " + ORVANESDK_VERSION + ")";
    dlclose(library);
    return nullptr;
  }
  return std::unique_ptr<Platform>(platform);
}

}  // namespace ox::platform
