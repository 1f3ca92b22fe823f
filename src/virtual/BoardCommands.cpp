/*
 * Emulates a few shell commands against the virtual board's file tree without running a shell.
 * RunBoardCommand splits the line with SplitWords, which applies quoting and "$NAME" expansion and
 * refuses operators and other shell syntax. It then expands unquoted '*' in absolute paths against
 * the board's directories and dispatches on the command word's last path component. Unquoted stars
 * travel through splitting as the marker kGlobStar, so a quoted or escaped '*' stays literal.
 * SplitCommand and Literal turn the marker back into '*' for callers that do no expansion. Each
 * command builds its CommandResult with Exit and writes diagnostics to the process's standard
 * error.
 */
#include "virtual/BoardCommands.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "virtual/BashScript.h"
#include "virtual/VirtualPlatform.h"

namespace ox::virt {

platform::CommandResult Exit(int code, std::string output) {
  platform::CommandResult result;
  result.started = true;
  // The code sits in bits 8 to 15, as waitpid reports a normal exit: Exit(1) gives 0x100, and
  // WEXITSTATUS recovers 1.
  result.waitStatus = code << 8;
  result.output = std::move(output);
  return result;
}

namespace {

using platform::CommandResult;
using platform::PathType;

// Unquoted, any of these makes SplitWords refuse the line; they are checked after its own cases
// for quotes, backslash, '$' and '*'.
constexpr char kAlwaysSpecial[] = "|&;<>()$`?[{\n";
// An unquoted '*' while the words are split, before expansion.
constexpr char kGlobStar = '\x01';

std::string CommandName(const std::string& word) {
  const size_t slash = word.rfind('/');
  // "/usr/bin/cat" gives "cat".
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

// Reads an option's value in its three spellings: "-q path", "-qpath",
// "--query=path" and "--query path".
bool OptionValue(const std::vector<std::string>& words, size_t& i, const std::string& shortName,
                 const std::string& longName, std::string& value) {
  const std::string& word = words[i];
  if (word == shortName || word == longName) {
    // A bare option that is the last word has no value, which makes Udevadm refuse the line.
    if (i + 1 >= words.size()) return false;
    value = words[++i];
    return true;
  }
  if (word.rfind(longName + "=", 0) == 0) {
    value = word.substr(longName.size() + 1);
    return true;
  }
  if (word.size() > shortName.size() && word.rfind(shortName, 0) == 0 && word[1] != '-') {
    // "-qpath" gives "path".
    value = word.substr(shortName.size());
    return true;
  }
  return false;
}

CommandResult Udevadm(VirtualPlatform& board, const std::vector<std::string>& words) {
  std::string query;
  std::string name;
  bool understood = words.size() > 1 && words[1] == "info";
  // Any word that is neither option stops the loop with understood false; a repeated option keeps
  // its last value.
  for (size_t i = 2; understood && i < words.size(); ++i) {
    understood = OptionValue(words, i, "-q", "--query", query) ||
                 OptionValue(words, i, "-n", "--name", name);
  }
  if (!understood || name.empty() || (query != "path" && query != "name")) {
    std::fprintf(stderr,
                 "OrvaneSDK virtual board: udevadm answers only \"info -q path|name -n <node>\"\n");
    return Exit(1);
  }
  // A bare name such as "video0" becomes "/dev/video0".
  const std::string node = name.front() == '/' ? name : "/dev/" + name;
  const platform::PathStatus status = board.Stat(node);
  std::optional<std::string> device;
  // /sys/dev/char/MAJOR:MINOR is resolved to the device's directory; a node that is not a
  // character device, or whose link does not lead under /sys/, is reported as unknown.
  if (status.type == PathType::CharDevice) {
    device = board.RealPath("/sys/dev/char/" + std::to_string(status.major) + ":" +
                            std::to_string(status.minor));
  }
  if (!device || device->rfind("/sys/", 0) != 0) {
    std::fprintf(stderr, "Unknown device \"%s\": No such device\n", node.c_str());
    return Exit(1);
  }
  // "name" prints the node's resolved path without its 5-character "/dev/" prefix ("/dev/video0"
  // gives "video0"). "path" drops the 4-character "/sys", so "/sys/devices/x" prints "/devices/x".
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
      // An unreadable path adds a message and status 1, but the remaining paths are still read and
      // printed.
      code = 1;
    }
  }
  return Exit(code, std::move(output));
}

// The shell's "exit [N]": the status N modulo 256 (0 without N).
CommandResult ExitBuiltin(const std::vector<std::string>& words) {
  if (words.size() == 1) return Exit(0);
  const std::string& text = words[1];
  // At most nine digits keeps stoi within int. The mask takes the value modulo 256, so "exit 300"
  // gives 44.
  if (words.size() > 2 || text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    std::fprintf(stderr, "exit: Illegal number: %s\n", text.c_str());
    return Exit(2);
  }
  return Exit(std::stoi(text) & 0xFF);
}

// libgpiod's "gpioset CHIP OFFSET=VALUE...": drives the board's GPIO lines.
CommandResult GpioSet(VirtualPlatform& board, const std::vector<std::string>& words) {
  if (words.size() < 3) {
    std::fprintf(stderr, "gpioset: expected a chip and OFFSET=VALUE pairs\n");
    return Exit(1);
  }
  // words[1] is the chip. Pairs are applied in order, so a bad or failing pair ends with status 1
  // after the earlier lines are already set.
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& pair = words[i];
    const size_t equals = pair.find('=');
    const std::string offset = pair.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
    // At most four digits keeps stoul in range; the value must be exactly "0" or "1", so "3=high"
    // is refused.
    if (offset.empty() || offset.size() > 4 ||
        offset.find_first_not_of("0123456789") != std::string::npos ||
        (value != "0" && value != "1")) {
      std::fprintf(stderr, "gpioset: invalid offset<->value mapping: %s\n", pair.c_str());
      return Exit(1);
    }
    const int error =
        board.SetGpioLine(words[1], static_cast<unsigned>(std::stoul(offset)), value == "1");
    if (error != 0) {
      std::fprintf(stderr, "gpioset: error setting %s line %s: %s\n", words[1].c_str(),
                   offset.c_str(), std::strerror(error));
      return Exit(1);
    }
  }
  return Exit(0);
}

// The names that one pattern component matches in `directory`, as the
// shell's '*' does: any run of characters, no hidden names unless the
// pattern starts with a dot.
std::vector<std::string> MatchComponent(VirtualPlatform& board, const std::string& directory,
                                        const std::string& pattern) {
  std::string glob;
  for (char c : pattern) {
    if (c == kGlobStar) {
      glob += '*';
    } else {
      // A literal '*', '?', '[' or backslash is escaped so fnmatch matches it as itself; only
      // kGlobStar becomes a wildcard.
      if (std::strchr("*?[\\", c)) glob += '\\';
      glob += c;
    }
  }
  std::vector<std::string> names;
  for (const std::string& name :
       board.ListDirectory(directory).value_or(std::vector<std::string>{})) {
    // FNM_PERIOD keeps a wildcard from matching a leading dot, so hidden names appear only when
    // the pattern starts with '.'.
    if (fnmatch(glob.c_str(), name.c_str(), FNM_PERIOD) == 0) names.push_back(name);
  }
  // Sorted so the expansion comes out in a fixed order, as the shell's does.
  std::sort(names.begin(), names.end());
  return names;
}

// The paths an absolute pattern names, sorted; none when nothing matches.
std::vector<std::string> ExpandPattern(VirtualPlatform& board, const std::string& pattern) {
  // Starts from one empty prefix and extends every candidate by one component per round; a
  // component without a star is appended without checking that it exists.
  std::vector<std::string> paths = {""};
  // Starting at 1 skips the leading '/', which SplitWords requires before any star.
  size_t start = 1;
  while (start <= pattern.size()) {
    const size_t slash = std::min(pattern.find('/', start), pattern.size());
    const std::string component = pattern.substr(start, slash - start);
    std::vector<std::string> next;
    for (const std::string& base : paths) {
      if (component.find(kGlobStar) == std::string::npos) {
        next.push_back(base + "/" + component);
        continue;
      }
      // At the root the prefix is empty, so "/" is listed instead.
      for (const std::string& name : MatchComponent(board, base.empty() ? "/" : base, component))
        next.push_back(base + "/" + name);
    }
    paths = std::move(next);
    start = slash + 1;
  }
  std::vector<std::string> existing;
  for (const std::string& path : paths) {
    // Candidates whose status is Missing are dropped, including those built from plain components
    // that name nothing.
    if (board.LinkStatus(path).type != PathType::Missing) existing.push_back(path);
  }
  return existing;
}

std::string Literal(std::string word) {
  std::replace(word.begin(), word.end(), kGlobStar, '*');
  return word;
}

// Words with unquoted '*' become the paths they match, as the shell
// expands them (a pattern that matches nothing stays as written).
std::vector<std::string> ExpandGlobs(VirtualPlatform& board,
                                     const std::vector<std::string>& words) {
  std::vector<std::string> expanded;
  for (const std::string& word : words) {
    const std::vector<std::string> paths = word.find(kGlobStar) == std::string::npos
                                               ? std::vector<std::string>{}
                                               : ExpandPattern(board, word);
    // A pattern with no match stays as written, its marker turned back into '*'.
    if (paths.empty()) {
      expanded.push_back(Literal(word));
    } else {
      expanded.insert(expanded.end(), paths.begin(), paths.end());
    }
  }
  return expanded;
}

bool NameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool NameChar(char c) {
  return NameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// The value of the variable whose "$NAME" or "${NAME}" starts at
// command[i] (the '$'), from the process environment as the shell has it
// (unset: empty); `i` is left on its last character. False for any other
// use of '$', and for a value the shell would split or expand further
// where it is not quoted.
bool ExpandVariable(const std::string& command, size_t& i, bool quoted, std::string& word) {
  const bool braced = i + 1 < command.size() && command[i + 1] == '{';
  // "${NAME}" puts the name two characters after the '$', "$NAME" one.
  size_t start = i + (braced ? 2 : 1);
  size_t end = start;
  while (end < command.size() && NameChar(command[end])) ++end;
  // "$1", "$?" or a lone '$' have no valid name and are refused.
  if (end == start || !NameStart(command[start])) return false;
  if (braced && (end >= command.size() || command[end] != '}')) return false;
  const char* value = std::getenv(command.substr(start, end - start).c_str());
  const std::string text = value ? value : "";
  // Unquoted, a value holding blanks or glob characters would be split or expanded further by the
  // shell, which is not emulated, so the line is refused.
  if (!quoted && text.find_first_of(" \t\n*?[") != std::string::npos) return false;
  word += text;
  // Leaves i on the '}' or on the name's last character, because the caller's loop then steps past
  // it.
  i = braced ? end : end - 1;
  return true;
}

// The words of a simple command; an unquoted '*' in an absolute path is
// kept as kGlobStar for expansion, anywhere else it is refused (the board
// has no working directory).
std::optional<std::vector<std::string>> SplitWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t') {
      // inWord, not word.empty(), decides whether a word ends here, so '' still yields an empty
      // word.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    const bool wordStart = !inWord;
    inWord = true;
    if (c == '\'') {
      const size_t end = command.find('\'', i + 1);
      // An unclosed single quote refuses the line; inside single quotes everything up to the next
      // quote is taken literally.
      if (end == std::string::npos) return std::nullopt;
      word += command.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '$') {
          if (!ExpandVariable(command, i, true, word)) return std::nullopt;
          continue;
        }
        if (command[i] == '`') return std::nullopt;
        // Inside double quotes a backslash escapes only $, `, " and backslash; before any other
        // character it stays in the word.
        if (command[i] == '\\' && i + 1 < command.size() && std::strchr("$`\"\\", command[i + 1]))
          ++i;
        word += command[i];
      }
      // The loop ran off the end without finding the closing quote.
      if (i >= command.size()) return std::nullopt;
    } else if (c == '\\') {
      if (++i >= command.size()) return std::nullopt;
      word += command[i];
    } else if (c == '$') {
      if (!ExpandVariable(command, i, false, word)) return std::nullopt;
    } else if (c == '*') {
      // A star counts only when the word so far starts with '/', so "/dev/video*" expands while
      // "video*" or "*" is refused.
      if (word.empty() || word.front() != '/') return std::nullopt;
      word += kGlobStar;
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

}  // namespace

std::optional<std::vector<std::string>> SplitCommand(const std::string& command) {
  std::optional<std::vector<std::string>> words = SplitWords(command);
  if (words) {
    // Callers of SplitCommand get every star back as a plain '*', with no expansion.
    for (std::string& word : *words) word = Literal(word);
  }
  return words;
}

CommandResult RunBoardCommand(VirtualPlatform& board, const std::string& command) {
  std::optional<std::vector<std::string>> words = SplitWords(command);
  // Any line SplitWords refuses is answered as an unknown command.
  if (!words) return Exit(127);
  // A blank line succeeds, as an empty shell command does.
  if (words->empty()) return Exit(0);
  // Expansion runs before dispatch, so the command word itself may be a pattern.
  words = ExpandGlobs(board, *words);
  // Dispatch uses the last path component, so "/bin/cat" runs Cat.
  const std::string name = CommandName(words->front());
  if (name == "true") return Exit(0);
  if (name == "false") return Exit(1);
  if (name == "exit") return ExitBuiltin(*words);
  if (name == "udevadm") return Udevadm(board, *words);
  if (name == "cat") return Cat(board, *words);
  if (name == "gpioset") return GpioSet(board, *words);
  if (name == "bash") return RunBash(board, *words);
  return Exit(127);
}

}  // namespace ox::virt
