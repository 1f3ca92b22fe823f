// Programs of the machine itself (Graphviz, say) rather than of the board:
// run by the system shell whichever platform is current, since the virtual
// board simulates a board's devices, not the tools installed beside the SDK.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace ox::platform {

// Runs `command` through the system shell and collects its standard output.
CommandResult RunShellCommand(const std::string& command);

// Runs `command` with `input` on its standard input (through a temporary
// file, so a program that stops reading early cannot break a pipe under
// the caller). `started` is false when the input cannot be stored.
CommandResult RunHostCommand(const std::string& command, const std::string& input);

}  // namespace ox::platform
