#include <orvanesdk/OxApi.h>

#include <exception>

#include "log/OxLogger.h"

void OxSetLogLevel(OX_LOG_LEVEL level) {
  OxLogger::SetLogLevel(level);
}

int OxSetLogFile(const std::string& folder) {
  constexpr size_t kMaxFileSize = 0x500000;
  constexpr size_t kMaxFiles = 3;
  try {
    OxLogger::SetLogFile(folder, kMaxFileSize, kMaxFiles);
    return 0;
  } catch (const std::exception& error) {
    OX_ERROR_PLAIN("Failed to set log file: {}", error.what());
    return -1;
  }
}

void HelloOrvaneSDK() {
  OX_INFO_PLAIN("Hello OrvaneSDK!");
  OX_INFO_PLAIN("Version: {}", ORVANESDK_VERSION);
}
