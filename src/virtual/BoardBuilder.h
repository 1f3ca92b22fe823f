// Turns a board description into a virtual board.
#pragma once

#include <string>

#include "virtual/BoardDescription.h"

namespace ox::virt {

class VirtualPlatform;

// Builds the kernel's skeleton (/dev, /sys, /proc, the device tree), the
// USB cameras, the board file's extra paths and removals, and arms its
// faults. False with a message when something cannot be built.
bool BuildBoard(BoardDescription board, const std::string& stateFolder, VirtualPlatform& platform,
                std::string& error);

}  // namespace ox::virt
