/*
 * Parses an unsigned command-line number, turning any bad input into a CommandError.
 */
#include <exception>
#include <string>

#include "Cli.h"

namespace oxcam {

unsigned long ParseNumber(const std::string& text, unsigned long max, const char* what) {
  try {
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 0);
    // Base 0 takes hex and octal prefixes; the '-' test refuses negatives, which stoul would wrap
    // to a huge value.
    if (used == text.size() && value <= max && text[0] != '-') return value;
  } catch (const std::exception&) {
  }
  throw CommandError{kFailure, std::string("bad ") + what + ": " + text};
}

}  // namespace oxcam
