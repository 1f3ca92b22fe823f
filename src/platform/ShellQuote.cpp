/*
 * Wraps text in single quotes, writing each ' as '\'' so the shell takes it literally.
 */
#include "platform/ShellQuote.h"

namespace ox::platform {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace ox::platform
