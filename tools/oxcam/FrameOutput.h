// Where capture puts the frames it receives: nowhere, the last frame in a
// file, every frame in files of a numbered pattern, or every frame's bytes
// on standard output ("-").
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FramePattern.h"
#include "ImageFile.h"

namespace oxcam {

class FrameOutput {
 public:
  // Reads --output; a name whose extension says nothing of what to write is
  // refused with the reason in `error`.
  static std::optional<FrameOutput> Parse(const std::string& text, std::string& error);

  // Whether the frames take standard output, so that nothing else may.
  bool toStandardOutput() const { return standardOutput; }
  // Hands over frame `index`, the last one when `last`; returns an empty
  // string, or why it could not be written.
  std::string Take(unsigned index, bool last, const OxFormat& format,
                   const std::vector<uint8_t>& frame) const;
  // What was done with the frames, for the report; empty when nothing.
  std::string Summary() const;

 private:
  std::string text;
  std::optional<FramePattern> pattern;  // none for no output and for "-"
  ImageKind kind = ImageKind::Raw;
  bool standardOutput = false;
};

}  // namespace oxcam
