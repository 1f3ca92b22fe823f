// Reading board files (YAML). The format is described in docs/virtual-board.md.
#pragma once

#include <string>

#include "virtual/BoardDescription.h"

namespace ox::virt {

// Reads a board file's text. False with a message naming the line and the
// key on any mistake: malformed YAML, an unknown key, a value of the wrong
// type or out of range.
bool ParseBoardText(const std::string& text, BoardDescription& board, std::string& error);

}  // namespace ox::virt
