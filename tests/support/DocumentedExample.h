// Examples in the documentation, so that tests can hold the documents to
// what the code really accepts and prints.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The whole text of docs/<name>.
inline std::string DocumentText(const std::string& name) {
  std::ifstream file(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/../docs/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The body of the first fenced block in `language` after `marker`; empty
// when there is none.
inline std::string FencedBlockAfter(const std::string& document, const std::string& marker,
                                    const std::string& language) {
  const size_t section = document.find(marker);
  if (section == std::string::npos) return "";
  const std::string fence = "```" + language + "\n";
  const size_t open = document.find(fence, section);
  if (open == std::string::npos) return "";
  const size_t start = open + fence.size();
  return document.substr(start, document.find("```", start) - start);
}

// The YAML example that follows a heading of docs/virtual-board.md.
inline std::string DocumentedYamlExample(const std::string& heading) {
  return FencedBlockAfter(DocumentText("virtual-board.md"), heading, "yaml");
}

// The JSON example of an oxcam command in docs/oxcam.md ("`info`:").
inline std::string DocumentedJsonExample(const std::string& command) {
  return FencedBlockAfter(DocumentText("oxcam.md"), "`" + command + "`:\n", "json");
}
