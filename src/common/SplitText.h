// Splitting a line of text at a separator, the way the configuration file
// and the dotted firmware versions are read.
#pragma once

#include <string>
#include <vector>

namespace ox::common {

// The pieces between separators; an empty text gives no piece, and a
// separator at the end gives no empty last piece.
std::vector<std::string> SplitText(const std::string& text, char separator);

}  // namespace ox::common
