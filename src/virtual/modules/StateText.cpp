/*
 * Reads and writes the line-based state texts of the modules. ReadStateText checks the magic first
 * line, splits each later line into a key and its whitespace-separated words, passes them to the
 * module's reader and counts distinct keys. The per-module readers use the other helpers:
 * ReadRegisterWords and RegisterWords convert a register map to " aaaa=vvvv" words and back, and
 * ReadStateNumber checks bounded decimals.
 */
#include "virtual/modules/StateText.h"

#include <cstdio>
#include <iterator>
#include <set>
#include <sstream>

namespace ox::virt {
bool ReadStateText(const std::string& text, const char* magic, size_t keys,
                   const StateLineReader& read, std::string& reason) {
  std::istringstream input(text);
  std::string line;
  // The magic must be the whole first line, with nothing trailing, and an empty text fails here as
  // well.
  if (!std::getline(input, line) || line != magic) {
    reason = "not a module state";
    return false;
  }
  std::set<std::string> seen;
  while (std::getline(input, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    const std::vector<std::string> values{std::istream_iterator<std::string>(words),
                                          std::istream_iterator<std::string>()};
    // The key is inserted before `read` runs, so a repeated key fails without reaching the reader.
    // A blank line reaches it as an empty key with no words.
    if (!seen.insert(key).second || !read(key, values)) {
      reason = "unreadable module state line \"" + line.substr(0, 80) + "\"";
      return false;
    }
  }
  // Keys are distinct, so this demands exactly `keys` lines after the magic, no more and no fewer.
  if (seen.size() != keys) {
    reason = "incomplete module state";
    return false;
  }
  return true;
}

bool IsHexText(const std::string& text) {
  return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string RegisterWords(const std::map<uint16_t, uint16_t>& registers) {
  std::string text;
  char entry[16];
  for (const auto& [address, value] : registers) {
    std::snprintf(entry, sizeof entry, " %04x=%04x", address, value);
    text += entry;
  }
  return text;
}

bool ReadRegisterWords(const std::vector<std::string>& words,
                       std::map<uint16_t, uint16_t>& registers) {
  for (const std::string& word : words) {
    if (word.size() != 9 || word[4] != '=' || !IsHexText(word.substr(0, 4)) ||
        !IsHexText(word.substr(5)))
      return false;
    // Four hexadecimal digits always fit in 16 bits. A repeated address keeps its last value.
    registers[static_cast<uint16_t>(std::stoul(word.substr(0, 4), nullptr, 16))] =
        static_cast<uint16_t>(std::stoul(word.substr(5), nullptr, 16));
  }
  return true;
}

bool ReadStateNumber(const std::string& text, unsigned long most, unsigned& value) {
  // Only plain digits reach stoul: no sign, no spaces and no empty text.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long number = std::stoul(text);
  if (number > most) return false;
  value = static_cast<unsigned>(number);
  return true;
}

}  // namespace ox::virt
