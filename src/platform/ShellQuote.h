// Quoting of text placed into a command line run by the system shell.
#pragma once

#include <string>

namespace ox::platform {

// `text` as one shell word: wrapped in single quotes, each embedded single
// quote written as '\'' so that nothing in it is expanded or split.
std::string ShellQuote(const std::string& text);

}  // namespace ox::platform
