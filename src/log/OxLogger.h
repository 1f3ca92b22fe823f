// The process-wide logger: a facade of static members over one spdlog
// logger that writes to the colour console and, once asked, a rotating file.
#pragma once

#include <orvanesdk/OxTypes.h>
#include <spdlog/spdlog.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class OxLogger {
 public:
  // Makes sure the logger exists; every module holds one instance for that.
  OxLogger();

  static void SetLogLevel(OX_LOG_LEVEL level);
  static void RecreateLogger();
  // Adds the rotating file orlog.log in `folder`; throws std::exception on
  // failure, leaving the logger in use untouched.
  static void SetLogFile(const std::string& folder, size_t maxFileSize, size_t maxFiles);

  // Inline so that every module's g_LoggerInstance below is constructed
  // after these, whatever the order in which modules are initialised.
  inline static OX_LOG_LEVEL m_level = OX_LOG_LEVEL_INFO;
  inline static std::vector<spdlog::sink_ptr> m_sinks;
  inline static std::shared_ptr<spdlog::logger> m_logger;
};

// Where a message comes from: the function and line that the library's
// "[function][line] " prefix names. A helper that logs on behalf of its
// caller takes the caller's site (OX_CALL_SITE at the call) and logs with
// the *_AT macros.
struct OxCallSite {
  const char* function;
  int line;
};
#define OX_CALL_SITE (::OxCallSite{__func__, __LINE__})

// "[function][line]" of `site`, then `format` as it stands: the few
// messages whose wording has no blank after the prefix.
#define OX_LOG_AT_TIGHT(site, level, format, ...) \
  ::OxLogger::m_logger->log(level, "[{}][{}]" format, (site).function, (site).line, ##__VA_ARGS__)
// "[function][line] " of `site`, then the message.
#define OX_LOG_AT(site, level, format, ...) OX_LOG_AT_TIGHT(site, level, " " format, ##__VA_ARGS__)
#define OX_ERROR_AT(site, format, ...) OX_LOG_AT(site, ::spdlog::level::err, format, ##__VA_ARGS__)
#define OX_WARN_AT(site, format, ...) OX_LOG_AT(site, ::spdlog::level::warn, format, ##__VA_ARGS__)

// Logs with the prefix naming the function and line where the macro stands.
#define OX_LOG(level, format, ...) OX_LOG_AT(OX_CALL_SITE, level, format, ##__VA_ARGS__)
#define OX_TRACE(format, ...) OX_LOG(::spdlog::level::trace, format, ##__VA_ARGS__)
#define OX_DEBUG(format, ...) OX_LOG(::spdlog::level::debug, format, ##__VA_ARGS__)
#define OX_INFO(format, ...) OX_LOG(::spdlog::level::info, format, ##__VA_ARGS__)
#define OX_WARN(format, ...) OX_LOG(::spdlog::level::warn, format, ##__VA_ARGS__)
#define OX_ERROR(format, ...) OX_LOG(::spdlog::level::err, format, ##__VA_ARGS__)

// Messages whose wording carries no call-site prefix: those of the entry
// points ("<entry point>: ..."), of the configuration reader, and the few
// that tools and users match word for word.
#define OX_LOG_PLAIN(level, format, ...) ::OxLogger::m_logger->log(level, format, ##__VA_ARGS__)
#define OX_DEBUG_PLAIN(format, ...) OX_LOG_PLAIN(::spdlog::level::debug, format, ##__VA_ARGS__)
#define OX_INFO_PLAIN(format, ...) OX_LOG_PLAIN(::spdlog::level::info, format, ##__VA_ARGS__)
#define OX_WARN_PLAIN(format, ...) OX_LOG_PLAIN(::spdlog::level::warn, format, ##__VA_ARGS__)
#define OX_ERROR_PLAIN(format, ...) OX_LOG_PLAIN(::spdlog::level::err, format, ##__VA_ARGS__)

// Ensures the logger exists before this module's code runs.
namespace {
[[maybe_unused]] const OxLogger g_LoggerInstance;
}
