// Where the installed data files (OxConfig.conf, OxExposure.yaml) are: the
// data folder the build was configured with, found from the library's own
// location, so that an SDK installed to any prefix, or staged in a folder
// before packaging, finds its own files.
#pragma once

#include <string>

namespace ox::platform {

// "<prefix>/share/orvanesdk" of the installation the library was loaded
// from.
std::string InstalledDataFolder();

}  // namespace ox::platform
