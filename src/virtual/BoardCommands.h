// The shell commands the virtual board answers. No shell is run: the
// command line is split into words the way the shell would split a simple
// command ("$NAME" and "${NAME}" taken from the process environment), and a
// line with anything more (pipes, redirections, other expansions, globs
// other than '*' in absolute paths) counts as a command this board does not
// have.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace ox::virt {

class VirtualPlatform;

// The words of a simple command with the shell's quoting rules (single
// quotes, double quotes, backslashes); nullopt for anything else.
std::optional<std::vector<std::string>> SplitCommand(const std::string& command);

// A command's result: it ran and ended with exit status `code`.
platform::CommandResult Exit(int code, std::string output = {});

// "true", "false", "exit [N]", "udevadm info -q path|name -n <node>",
// "gpioset <chip> <offset>=<0|1>..." (the board's GPIO lines), "bash -c"
// with the libcamera probe (BashScript.h) and "cat <path>..." (an unquoted
// '*' in an absolute path expands to the sorted paths it matches, as the
// shell's does: "cat /sys/class/video4linux/v4l-subdev*/name"); other commands
// end with the shell's "command not found" status (127).
platform::CommandResult RunBoardCommand(VirtualPlatform& board, const std::string& command);

}  // namespace ox::virt
