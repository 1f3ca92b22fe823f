/*
 * Entry points for the logger: the level, rotating file output and a greeting that prints the
 * library version. Each runs inside Guarded, so no exception escapes.
 */
#include <orvanesdk/OxApi.h>

#include <exception>

#include "api/EntryFrame.h"
#include "log/OxLogger.h"

void OxSetLogLevel(OX_LOG_LEVEL level) {
  ox::api::Guarded(__func__, 0, [&] {
    OxLogger::SetLogLevel(level);
    return 0;
  });
}

int OxSetLogFile(const std::string& folder) {
  // Rotation keeps at most 3 files of 0x500000 bytes (5 MiB) each.
  constexpr size_t kMaxFileSize = 0x500000;
  constexpr size_t kMaxFiles = 3;
  return ox::api::Guarded(__func__, -1, [&] {
    // A std::exception from SetLogFile is logged with its message and answered -1 here. Any other
    // exception reaches Guarded, which also yields -1.
    try {
      OxLogger::SetLogFile(folder, kMaxFileSize, kMaxFiles);
      return 0;
    } catch (const std::exception& error) {
      OX_ERROR_PLAIN("Failed to set log file: {}", error.what());
      return -1;
    }
  });
}

void HelloOrvaneSDK() {
  ox::api::Guarded(__func__, 0, [] {
    OX_INFO_PLAIN("Hello OrvaneSDK!");
    OX_INFO_PLAIN("Version: {}", ORVANESDK_VERSION);
    return 0;
  });
}
