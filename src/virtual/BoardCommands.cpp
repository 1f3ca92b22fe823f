#include "virtual/BoardCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "virtual/VirtualPlatform.h"

namespace ox::virt {
namespace {

using platform::CommandResult;
using platform::PathType;

constexpr char kAlwaysSpecial[] = "|&;<>()$`*?[{\n";

CommandResult Exit(int code, std::string output = {}) {
  CommandResult result;
  result.started = true;
  result.waitStatus = code << 8;
  result.output = std::move(output);
  return result;
}

std::string CommandName(const std::string& word) {
  const size_t slash = word.rfind('/');
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

// Reads an option's value in its three spellings: "-q path", "-qpath",
// "--query=path" and "--query path".
bool OptionValue(const std::vector<std::string>& words, size_t& i, const std::string& shortName,
                 const std::string& longName, std::string& value) {
  const std::string& word = words[i];
  if (word == shortName || word == longName) {
    if (i + 1 >= words.size()) return false;
    value = words[++i];
    return true;
  }
  if (word.rfind(longName + "=", 0) == 0) {
    value = word.substr(longName.size() + 1);
    return true;
  }
  if (word.size() > shortName.size() && word.rfind(shortName, 0) == 0 && word[1] != '-') {
    value = word.substr(shortName.size());
    return true;
  }
  return false;
}

CommandResult Udevadm(VirtualPlatform& board, const std::vector<std::string>& words) {
  std::string query;
  std::string name;
  bool understood = words.size() > 1 && words[1] == "info";
  for (size_t i = 2; understood && i < words.size(); ++i) {
    understood = OptionValue(words, i, "-q", "--query", query) ||
                 OptionValue(words, i, "-n", "--name", name);
  }
  if (!understood || name.empty() || (query != "path" && query != "name")) {
    std::fprintf(stderr,
                 "OrvaneSDK virtual board: udevadm answers only \"info -q path|name -n <node>\"\n");
    return Exit(1);
  }
  const std::string node = name.front() == '/' ? name : "/dev/" + name;
  const platform::PathStatus status = board.Stat(node);
  std::optional<std::string> device;
  if (status.type == PathType::CharDevice) {
    device = board.RealPath("/sys/dev/char/" + std::to_string(status.major) + ":" +
                            std::to_string(status.minor));
  }
  if (!device || device->rfind("/sys/", 0) != 0) {
    std::fprintf(stderr, "Unknown device \"%s\": No such device\n", node.c_str());
    return Exit(1);
  }
  if (query == "name") return Exit(0, board.RealPath(node).value_or(node).substr(5) + "\n");
  return Exit(0, device->substr(4) + "\n");
}

CommandResult Cat(VirtualPlatform& board, const std::vector<std::string>& words) {
  std::string output;
  int code = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::optional<std::string> content = board.ReadFile(words[i]);
    if (content) {
      output += *content;
    } else {
      std::fprintf(stderr, "cat: %s: %s\n", words[i].c_str(), std::strerror(errno));
      code = 1;
    }
  }
  return Exit(code, std::move(output));
}

}  // namespace

std::optional<std::vector<std::string>> SplitCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    const bool wordStart = !inWord;
    inWord = true;
    if (c == '\'') {
      const size_t end = command.find('\'', i + 1);
      if (end == std::string::npos) return std::nullopt;
      word += command.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '$' || command[i] == '`') return std::nullopt;
        if (command[i] == '\\' && i + 1 < command.size() && std::strchr("$`\"\\", command[i + 1]))
          ++i;
        word += command[i];
      }
      if (i >= command.size()) return std::nullopt;
    } else if (c == '\\') {
      if (++i >= command.size()) return std::nullopt;
      word += command[i];
    } else if (std::strchr(kAlwaysSpecial, c) || (wordStart && (c == '#' || c == '~')) ||
               (c == '=' && words.empty())) {
      // Operators, expansions, comments, and an assignment before the command.
      return std::nullopt;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

CommandResult RunBoardCommand(VirtualPlatform& board, const std::string& command) {
  const std::optional<std::vector<std::string>> words = SplitCommand(command);
  if (!words) return Exit(127);
  if (words->empty()) return Exit(0);
  const std::string name = CommandName(words->front());
  if (name == "udevadm") return Udevadm(board, *words);
  if (name == "cat") return Cat(board, *words);
  return Exit(127);
}

}  // namespace ox::virt
