/*
 * Finds the configuration files by trying a fixed list of candidate places, then parses
 * "[section]" and "key = a,b" lines into the nested map. Parsing appends to the map rather than
 * replacing it, so a key met twice, or again in a later file, accumulates its values. While a text
 * is read, a Findings object warns once about CRLF endings and once about binary bytes. A closing
 * check warns when no section in the whole map lists products.
 */
#include "configuration/OxReadConfig.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "common/SplitText.h"
#include "log/OxLogger.h"
#include "platform/InstalledData.h"

namespace {

// Each config type name with its file name; GetConfigPath looks the type up here.
constexpr std::pair<const char*, const char*> kConfigFiles[] = {
    {"OxConfig", "OxConfig.conf"},
    {"OxExposure", "OxExposure.yaml"},
    {"OxBSLMode", "OxBSLMode.yaml"},
};

// The separator must be exactly space, equals, space: a line such as "key=value" or "key =value"
// is skipped as no entry.
constexpr std::string_view kEntrySeparator = " = ";

bool IsSectionHeader(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A byte no text file has: NUL and the control characters other than tab
// and carriage return.
bool IsBinary(const std::string& line) {
  // Example: "a\tb\r" counts as text, while a line holding byte 0x01 or DEL counts as binary.
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F;
  });
}

// Called both before and after a read, so the missing-products warning fires only when neither the
// earlier files nor this one list products.
bool ListsProducts(const OxConfigMap& config) {
  return std::any_of(config.begin(), config.end(),
                     [](const auto& section) { return section.second.count("products") > 0; });
}

// What makes a file quietly classify nothing: each is reported once per
// file, at its first line, since the values are still read as written.
class Findings {
 public:
  explicit Findings(const std::string& path) : path(path) {}

  void Check(const std::string& line, size_t number) {
    if (!carriageReturn && !line.empty() && line.back() == '\r') {
      carriageReturn = true;
      OxLogger::m_logger->warn(
          "{}:{}: the line ends with a carriage return (CRLF line endings): it stays part of "
          "the value, so product names will not match",
          path, number);
    }
    if (!binary && IsBinary(line)) {
      binary = true;
      OxLogger::m_logger->warn("{}:{}: binary content; this is not a configuration file", path,
                               number);
    }
  }

 private:
  // Only a reference is kept, so a Findings must not outlive the string it was built with; in
  // ReadConfigText that string is `name`.
  const std::string& path;
  bool carriageReturn = false;
  bool binary = false;
};

}  // namespace

std::vector<std::string> OxReadConfig::GetConfigPath(std::string type) {
  const char* fileName = nullptr;
  for (const auto& [name, file] : kConfigFiles) {
    if (type == name) fileName = file;
  }
  if (!fileName) {
    OxLogger::m_logger->warn("Unknown config type: {}", type);
    return {};
  }

  std::vector<std::string> paths;
  // The environment folder, when set, is tried first, then the working directory's config folder,
  // the working directory itself and the installed data folder.
  if (const char* folder = std::getenv("ORVANESDK_CONFIG_PATH")) {
    paths.push_back(std::string(folder) + "/" + fileName);
  }
  paths.push_back(std::string("config/") + fileName);
  paths.emplace_back(fileName);
  paths.push_back(ox::platform::InstalledDataFolder() + "/" + fileName);
  return paths;
}

std::string OxReadConfig::FindConfigFile(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    std::error_code error;
    // With the error_code overload an unreadable path does not throw; such a candidate counts as
    // absent and the next one is tried.
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return "";
}

std::string OxReadConfig::CheckConfigFile(const std::vector<std::string>& paths) {
  std::string found = FindConfigFile(paths);
  if (!found.empty()) return found;
  std::string joined;
  for (const auto& path : paths) {
    if (!joined.empty()) joined += ", ";
    joined += path;
  }
  OxLogger::m_logger->error("Config file not found at: {}", joined);
  return "";
}

int OxReadConfig::ReadConfigFile(std::string& path, OxConfigMap& config) {
  std::error_code error;
  // Existence is checked before opening, so a missing file and one that cannot be opened are
  // logged differently.
  if (!std::filesystem::exists(path, error)) {
    OxLogger::m_logger->error("Failed to get Config file");
    return -1;
  }
  std::ifstream file(path);
  if (!file) {
    OxLogger::m_logger->error("Failed to open the Config file");
    return -1;
  }

  ReadConfigText(file, path, config);
  OxLogger::m_logger->debug("Success to get the Config Map");
  return 0;
}

void OxReadConfig::ReadConfigText(std::istream& text, const std::string& name,
                                  OxConfigMap& config) {
  Findings findings(name);
  const bool listedProducts = ListsProducts(config);
  std::string section;
  std::string line;
  for (size_t number = 1; std::getline(text, line); ++number) {
    findings.Check(line, number);
    // Lines starting with '/' are skipped as comments. Entries met before the first header go to a
    // section with an empty name.
    if (line.empty() || line.front() == '/') continue;
    if (IsSectionHeader(line)) {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto separator = line.find(kEntrySeparator);
    if (separator == std::string::npos) continue;
    const std::string key = line.substr(0, separator);
    // Example: "products = QBS,QBR" under [Cam] appends "QBS" and "QBR" to
    // config["Cam"]["products"]; a trailing comma adds no empty value.
    for (auto& value : split(line.substr(separator + kEntrySeparator.size()), ',')) {
      config[section][key].push_back(std::move(value));
    }
  }
  if (!listedProducts && !ListsProducts(config)) {
    OxLogger::m_logger->warn(
        "{}: no section lists products (such as [QBS] then products = QBS): every camera will "
        "be generic",
        name);
  }
}

std::vector<std::string> OxReadConfig::split(std::string text, char separator) {
  return ox::common::SplitText(text, separator);
}
