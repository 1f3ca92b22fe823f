// The text in which a module's snapshot is kept by the board's device-state
// store, so that the next process finds the registers as this one left them.
#pragma once

#include <string>

#include "virtual/modules/ModuleMcu.h"

namespace ox::virt {

std::string EncodeSnapshot(const ModuleSnapshot& snapshot);
// False, with the reason, for a text this version did not write or one
// that holds a value the module never keeps (a wider register, a mode it
// does not have, a block of another length).
bool DecodeSnapshot(const std::string& text, ModuleSnapshot& snapshot, std::string& reason);

}  // namespace ox::virt
