// The YAML example that follows a heading of docs/virtual-board.md, so that
// tests can hold the documentation to what the board really accepts.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string DocumentedYamlExample(const std::string& heading) {
  std::ifstream file(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/../docs/virtual-board.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string document = text.str();
  const size_t section = document.find(heading);
  if (section == std::string::npos) return "";
  const size_t fence = document.find("```yaml\n", section);
  if (fence == std::string::npos) return "";
  const size_t start = fence + 8;
  return document.substr(start, document.find("```", start) - start);
}
