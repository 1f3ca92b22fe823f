/*
 * Parses a capture --output text into a literal prefix, at most one decimal frame-number field
 * with an optional zero flag and width, and a literal suffix, then builds the path of a given
 * frame from those parts. Parse fills the prefix until it meets the number field and the suffix
 * after it. PathOf only reads the fields that Parse filled.
 */
#include "FramePattern.h"

namespace oxcam {

namespace {

// Wider numbers than this would only make absurd file names.
constexpr size_t kMaxWidth = 20;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<FramePattern> FramePattern::Parse(const std::string& text, std::string& error) {
  FramePattern pattern;
  // Points at the part being built: the prefix before the number field, the suffix after it, so a
  // "%%" lands on the right side.
  std::string* literal = &pattern.prefix;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      literal->push_back(text[i]);
      continue;
    }
    // start keeps the position of the '%' so the error can quote the whole bad conversion; i now
    // points past it.
    const size_t start = i++;
    if (i < text.size() && text[i] == '%') {
      literal->push_back('%');
      continue;
    }
    // A single leading '0' is the zero flag; "%0d" means zero padding with width 0, which pads
    // nothing.
    const bool zeroPad = i < text.size() && text[i] == '0';
    if (zeroPad) ++i;
    size_t width = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      width = width * 10 + static_cast<size_t>(text[i] - '0');
      // Stops once the width passes kMaxWidth so a long digit run cannot overflow; the check below
      // then refuses it, e.g. "%021d" reaches 21.
      if (width > kMaxWidth) break;
    }
    // Also catches a '%' at the very end, where i equals the size and substr quotes up to the end.
    if (i >= text.size() || text[i] != 'd' || width > kMaxWidth) {
      error = "--output takes one frame number such as %d or %03d (width up to " +
              std::to_string(kMaxWidth) + "), and %% for a percent sign; '" +
              text.substr(start, i + 1 - start) + "' in " + text + " is none of them";
      return std::nullopt;
    }
    if (pattern.hasNumber) {
      error = "--output takes one frame number, " + text + " has more";
      return std::nullopt;
    }
    pattern.hasNumber = true;
    pattern.zeroPad = zeroPad;
    pattern.width = width;
    literal = &pattern.suffix;
  }
  return pattern;
}

std::string FramePattern::PathOf(unsigned index) const {
  // Without a number every frame maps to the same name; the prefix holds the whole text with "%%"
  // already reduced.
  if (!hasNumber) return prefix;
  std::string number = std::to_string(index);
  // Padding only widens: "frame-%03d.png" gives frame-007.png for 7 and frame-1234.png for 1234,
  // and "%3d" pads with spaces instead.
  if (number.size() < width) number.insert(0, width - number.size(), zeroPad ? '0' : ' ');
  return prefix + number + suffix;
}

}  // namespace oxcam
