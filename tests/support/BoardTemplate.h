// The text of a board template from data/boards, and edits of it, for tests
// that need a family's board with one thing changed.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// data/boards/<family>.yaml as it is shipped.
inline std::string TemplateText(const std::string& family) {
  std::ifstream file(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/" + family + ".yaml");
  EXPECT_TRUE(file) << family;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// `text` with its first `from` replaced by `to`; `from` must be there.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// `text` with every `from` replaced by `to`; `from` must be there.
inline std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  EXPECT_NE(text.find(from), std::string::npos) << from;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
