/*
 * Turns --output into one of four modes and serves capture with it: empty text writes nothing, "-"
 * sends each frame's raw bytes to the data stream, and any other text becomes a file pattern whose
 * extension must name an image kind. Take acts on each frame by mode and Summary reports what was
 * done.
 */
#include "FrameOutput.h"

#include <cstdio>

#include "Output.h"

namespace oxcam {

std::optional<FrameOutput> FrameOutput::Parse(const std::string& text, std::string& error) {
  FrameOutput output;
  output.text = text;
  if (text.empty()) return output;
  if (text == "-") {
    output.standardOutput = true;
    return output;
  }
  output.pattern = FramePattern::Parse(text, error);
  if (!output.pattern) return std::nullopt;
  const std::optional<ImageKind> kind = ImageKindOf(text);
  if (!kind) {
    error = "--output " + text + ": name the file " + kImageExtensions +
            ", or give - for standard output";
    return std::nullopt;
  }
  output.kind = *kind;
  return output;
}

std::string FrameOutput::Take(unsigned index, bool last, const OxFormat& format,
                              const std::vector<uint8_t>& frame) const {
  if (standardOutput) {
    std::FILE* stream = DataStream();
    // Each frame is flushed at once; a short write or failed flush returns the reason.
    if (std::fwrite(frame.data(), 1, frame.size(), stream) != frame.size() ||
        std::fflush(stream) != 0) {
      return "cannot write the frame to standard output";
    }
    return {};
  }
  // A pattern without a number saves only the last frame; a numbered one saves each frame under
  // its index.
  if (!pattern || !(last || pattern->numbered())) return {};
  return SaveFrame(pattern->PathOf(index), kind, format, frame);
}

std::string FrameOutput::Summary() const {
  if (standardOutput) return "Wrote every frame to standard output";
  if (!pattern) return {};
  if (pattern->numbered()) return "Saved every frame as " + text;
  return "Saved the last frame as " + pattern->PathOf(0);
}

}  // namespace oxcam
