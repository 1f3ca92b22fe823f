/*
 * Reads a camera's video modes from the SDK and turns one mode, with its position in that list,
 * into the JSON fields describing it.
 */
#include "Modes.h"

#include "Names.h"

namespace oxcam {

std::vector<OxFormat> ListModes(const OpenCamera& camera) {
  std::vector<OxFormat> modes;
  // Any nonzero status ends the command with kFailure. An empty list is returned as is.
  if (OxGetFormatList(camera.handle(), modes) != 0) {
    throw CommandError{kFailure, "cannot list the video modes of " + camera.path()};
  }
  return modes;
}

Items ModeItems(size_t index, const OxFormat& mode) {
  return {JsonItem("index", static_cast<long>(index)),
          JsonItem("format", std::string(ImageFormatName(mode.format))),
          JsonItem("width", static_cast<long>(mode.width)),
          JsonItem("height", static_cast<long>(mode.height)),
          JsonItem("fps", static_cast<long>(mode.framerate))};
}

}  // namespace oxcam
