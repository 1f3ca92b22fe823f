#include "platform/InstalledData.h"

#include <filesystem>

#include "platform/VirtualBoardLoader.h"

namespace ox::platform {

std::string InstalledDataFolder() {
  // ORVANESDK_DATA_FROM_LIBRARY: the configured data folder relative to the
  // configured library folder, such as "../../share".
  const std::filesystem::path folder =
      std::filesystem::path(LibraryFolder()) / ORVANESDK_DATA_FROM_LIBRARY / "orvanesdk";
  return folder.lexically_normal().string();
}

}  // namespace ox::platform
