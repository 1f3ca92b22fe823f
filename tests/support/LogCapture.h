// Collects what the library logs while it is in scope, one "[level] text"
// line per message, through an extra sink on the logger in use.
#pragma once

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "log/OxLogger.h"

class LogCapture {
 public:
  LogCapture() { Attach(); }
  ~LogCapture() { Detach(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // A recreated logger (after OxSetLogFile) does not have the sink; attach
  // it again to go on collecting.
  void Attach() {
    Detach();
    logger = OxLogger::m_logger;
    logger->sinks().push_back(sink);
  }

  std::string Text() const { return stream.str(); }
  bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
  void Clear() { stream.str(""); }

  // True when a message was logged at `level` ("error", "warning", "debug")
  // from `function`, reading exactly `message` after its "[function][line] "
  // prefix.
  bool Logged(const std::string& level, const std::string& function,
              const std::string& message) const {
    const std::string head = "[" + level + "] [" + function + "][";
    const std::string tail = "] " + message;
    std::istringstream lines(Text());
    for (std::string line; std::getline(lines, line);) {
      if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
          line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
        continue;
      }
      const auto number = line.substr(head.size(), line.size() - head.size() - tail.size());
      if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return true;
      }
    }
    return false;
  }

 private:
  void Detach() {
    if (!logger) return;
    auto& sinks = logger->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    logger.reset();
  }

  std::ostringstream stream;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink = MakeSink(stream);
  std::shared_ptr<spdlog::logger> logger;

  static std::shared_ptr<spdlog::sinks::ostream_sink_mt> MakeSink(std::ostringstream& out) {
    auto made = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    made->set_pattern("[%l] %v");
    return made;
  }
};
