// The --output of capture: one file name, or a pattern with one frame
// number in it ("frame-%03d.png") to keep every frame.
#pragma once

#include <optional>
#include <string>

namespace oxcam {

class FramePattern {
 public:
  // Reads `text`. "%%" is a literal percent sign; one "%d", optionally with
  // a zero flag and a width ("%03d"), is the frame number. Any other
  // conversion, or more than one number, is refused with the reason in
  // `error`: the text names files, it is never handed to printf.
  static std::optional<FramePattern> Parse(const std::string& text, std::string& error);

  // Whether every frame gets its own file.
  bool numbered() const { return hasNumber; }
  // The file of frame `index`.
  std::string PathOf(unsigned index) const;

 private:
  std::string prefix;  // the whole name when there is no number
  std::string suffix;
  bool hasNumber = false;
  bool zeroPad = false;
  size_t width = 0;
};

}  // namespace oxcam
