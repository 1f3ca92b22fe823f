// The pieces of the line-by-line texts in which the modules keep their
// state in the board's device-state store: a magic first line, then one
// line per key ("key word word..."), each key once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ox::virt {

// One line's key and value words; false for words this version does not
// write or values the module never holds.
using StateLineReader =
    std::function<bool(const std::string& key, const std::vector<std::string>& words)>;

// Runs `read` on each line after `magic`; false, with the reason, for
// another magic, a line `read` refuses, a key given twice or a count of
// keys other than `keys`.
bool ReadStateText(const std::string& text, const char* magic, size_t keys,
                   const StateLineReader& read, std::string& reason);

// " aaaa=vvvv..." (four hexadecimal digits each) and back.
std::string RegisterWords(const std::map<uint16_t, uint16_t>& registers);
bool ReadRegisterWords(const std::vector<std::string>& words,
                       std::map<uint16_t, uint16_t>& registers);

// Only hexadecimal digits (either case).
bool IsHexText(const std::string& text);

// A decimal number of at most `most`.
bool ReadStateNumber(const std::string& text, unsigned long most, unsigned& value);

}  // namespace ox::virt
