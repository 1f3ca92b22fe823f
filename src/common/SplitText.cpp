/*
 * Splits text by reading it through a string stream with std::getline, one piece per separator.
 */
#include "common/SplitText.h"

#include <sstream>

namespace ox::common {

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::istringstream stream(text);
  std::string piece;
  while (std::getline(stream, piece, separator)) pieces.push_back(piece);
  return pieces;
}

}  // namespace ox::common
