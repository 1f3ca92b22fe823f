/*
 * Builds, and rebuilds, the single spdlog logger behind OxLogger's static members. RecreateLogger
 * appends a console sink to whatever sinks are already held and wraps them all in a new logger.
 * SetLogFile therefore clears the sinks, adds its rotating file sink and then rebuilds, which
 * leaves file plus console. The stored level survives each rebuild because RecreateLogger applies
 * it again.
 */
#include "log/OxLogger.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

OxLogger::OxLogger() {
  if (!m_logger) RecreateLogger();
}

void OxLogger::SetLogLevel(OX_LOG_LEVEL level) {
  m_level = level;
  // A level outside the trace-to-off range is still stored, but the current logger's level stays
  // as it is.
  if (m_logger && level >= OX_LOG_LEVEL_TRACE && level <= OX_LOG_LEVEL_OFF) {
    m_logger->set_level(static_cast<spdlog::level::level_enum>(level));
  }
}

void OxLogger::RecreateLogger() {
  m_sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
  m_logger = std::make_shared<spdlog::logger>("Orvane", m_sinks.begin(), m_sinks.end());
  m_logger->set_level(spdlog::level::info);
  // A stored level that is in range replaces the info default set on the line above.
  SetLogLevel(m_level);
  m_logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v", spdlog::pattern_time_type::local, "\n"));
}

void OxLogger::SetLogFile(const std::string& folder, size_t maxFileSize, size_t maxFiles) {
  m_sinks.clear();
  spdlog::drop("OrvaneSDK");

  std::error_code error;
  if (!std::filesystem::exists(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("Failed to create log folder: " + folder);
  }

  // A scratch file tells an unwritable folder apart from spdlog's own
  // failures, so the caller gets a message that names the folder.
  const std::string probe = folder + "/test.tmp";
  {
    std::ofstream file(probe);
    if (!file) throw std::runtime_error("Log folder is not writable: " + folder);
  }
  std::filesystem::remove(probe, error);

  // The final false keeps spdlog from rotating when the file opens, so an existing orlog.log is
  // appended to.
  m_sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
      folder + "/orlog.log", maxFileSize, maxFiles, false));
  RecreateLogger();
}
