#include "configuration/OxReadConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "common/SplitText.h"
#include "log/OxLogger.h"

namespace {

constexpr std::pair<const char*, const char*> kConfigFiles[] = {
    {"OxConfig", "OxConfig.conf"},
    {"OxExposure", "OxExposure.yaml"},
    {"OxBSLMode", "OxBSLMode.yaml"},
};

constexpr std::string_view kEntrySeparator = " = ";

bool IsSectionHeader(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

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
  if (const char* folder = std::getenv("ORVANESDK_CONFIG_PATH")) {
    paths.push_back(std::string(folder) + "/" + fileName);
  }
  paths.push_back(std::string("config/") + fileName);
  paths.emplace_back(fileName);
  paths.push_back(std::string("/usr/share/orvanesdk/") + fileName);
  return paths;
}

std::string OxReadConfig::CheckConfigFile(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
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
  if (!std::filesystem::exists(path, error)) {
    OxLogger::m_logger->error("Failed to get Config file");
    return -1;
  }
  std::ifstream file(path);
  if (!file) {
    OxLogger::m_logger->error("Failed to open the Config file");
    return -1;
  }

  std::string section;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.front() == '/') continue;
    if (IsSectionHeader(line)) {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto separator = line.find(kEntrySeparator);
    if (separator == std::string::npos) continue;
    const std::string key = line.substr(0, separator);
    for (auto& value : split(line.substr(separator + kEntrySeparator.size()), ',')) {
      config[section][key].push_back(std::move(value));
    }
  }
  OxLogger::m_logger->debug("Success to get the Config Map");
  return 0;
}

std::vector<std::string> OxReadConfig::split(std::string text, char separator) {
  return ox::common::SplitText(text, separator);
}
