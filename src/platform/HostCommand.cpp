/*
 * Runs host shell commands. RunShellCommand reads a command's whole standard output through popen.
 * RunHostCommand first stores the input in a temporary file from mkstemp, redirects that file into
 * the command, and removes it afterwards.
 */
#include "platform/HostCommand.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ShellQuote.h"

namespace ox::platform {
namespace {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    // Interrupted and zero-byte writes both count as failure.
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

CommandResult RunShellCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  result.started = true;
  std::array<char, 256> piece{};
  // fgets stops at each newline or after 255 characters; the pieces are joined back, so long lines
  // come through whole.
  while (std::fgets(piece.data(), static_cast<int>(piece.size()), pipe)) {
    result.output += piece.data();
  }
  // This is pclose's raw wait status, or -1 when waiting fails.
  result.waitStatus = ::pclose(pipe);
  return result;
}

CommandResult RunHostCommand(const std::string& command, const std::string& input) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/orvanesdk-XXXXXX";
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  const bool stored = WriteAll(fd, input);
  ::close(fd);
  CommandResult result;
  // The path is quoted with ShellQuote, so a TMPDIR containing spaces still names one file.
  if (stored) result = RunShellCommand(command + " < " + ShellQuote(path.data()));
  ::unlink(path.data());
  return result;
}

}  // namespace ox::platform
