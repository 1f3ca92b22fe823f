#include "Cli.h"
#include "Output.h"

namespace oxcam {

bool HasMakerFunctions(const OpenCamera& camera) {
  if (OxIsOrvaneCamera(camera.handle()) != 0) return false;
  // Every camera of the maker's classes answers this from what it already
  // knows; any other camera refuses it.
  const QuietLibrary quiet;
  return OxIsEHDRSupported(camera.handle()) >= 0;
}

void RequireMakerFunctions(const OpenCamera& camera) {
  if (HasMakerFunctions(camera)) return;
  if (OxIsOrvaneCamera(camera.handle()) == 0) {
    throw CommandError{kFailure, camera.path() +
                                     " is served as a generic camera: this SDK build does not "
                                     "have its family's own functions yet"};
  }
  throw CommandError{kFailure, camera.path() + " is not one of the maker's cameras"};
}

}  // namespace oxcam
