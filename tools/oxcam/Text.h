// Small text helpers of the command line.
#pragma once

#include <string>

namespace oxcam {

inline bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace oxcam
