/*
 * Reads the fuzz bytes as configuration text and checks the map the reader builds: no empty
 * section or key, no section, key or value spanning lines, no value holding a comma, and no more
 * kept text than the input held.
 */
#include <sstream>

#include "FuzzParsers.h"
#include "configuration/OxReadConfig.h"
#include "log/OxLogger.h"

namespace fuzz {

namespace {

bool OnOneLine(const std::string& text) {
  return text.find('\n') == std::string::npos;
}

}  // namespace

void ReadConfiguration(ox::ByteSpan bytes) {
  // The reader's warnings are for people; a run makes millions.
  static const bool quiet = (OxLogger::SetLogLevel(OX_LOG_LEVEL_OFF), true);
  (void)quiet;
  std::istringstream text(AsText(bytes));
  OxConfigMap config;
  OxReadConfig::ReadConfigText(text, "fuzz", config);

  size_t kept = 0;
  for (const auto& [section, entries] : config) {
    Require(!entries.empty() && OnOneLine(section));
    kept += section.size();
    for (const auto& [key, values] : entries) {
      Require(!values.empty() && OnOneLine(key));
      kept += key.size();
      for (const std::string& value : values) {
        Require(OnOneLine(value) && value.find(',') == std::string::npos);
        kept += value.size();
      }
    }
  }
  // Sections, keys and values together may hold no more characters than the input gave, so the
  // reader never makes up text.
  Require(kept <= bytes.size());
}

}  // namespace fuzz
