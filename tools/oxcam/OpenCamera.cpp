/*
 * Resolves a camera selector, either a list index or a device path, against the discovered
 * devices, then initialises and opens that camera. A path matches when it equals the path inside a
 * display name. When it matches none, the access check explains why. The destructor closes the
 * camera the constructor opened.
 */
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Cli.h"

namespace oxcam {
namespace {

// At most six digits, so the later stoi cannot overflow.
bool IsIndex(const std::string& text) {
  if (text.empty() || text.size() > 6) return false;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

// Why no camera is listed at `path`: the scan leaves out the nodes it
// cannot open, most often for want of permission.
std::string NoCameraAt(const std::string& path) {
  const int error = OxCheckDeviceAccess(path);
  // Zero means the node opens yet is not listed as a camera.
  if (error == 0 || error == ENOENT) return "no camera at " + path;
  if (error == EACCES) {
    return "cannot open " + path + ": permission denied: add yourself to the video group";
  }
  return "cannot open " + path + ": " + std::strerror(error);
}

}  // namespace

// Takes the path in the trailing parentheses: "Cam (/dev/video2)" gives "/dev/video2". Without
// them, the result is an empty string.
std::string PathOfDisplayName(const std::string& displayName) {
  const auto open = displayName.rfind(" (");
  if (open == std::string::npos || displayName.empty() || displayName.back() != ')') return {};
  return displayName.substr(open + 2, displayName.size() - open - 3);
}

// The target is shared so the command's callback can keep it after this function returns.
std::shared_ptr<std::string> AddCameraArgument(CLI::App& command) {
  auto camera = std::make_shared<std::string>();
  command.add_option("camera", *camera, "List index (see 'oxcam list') or device path")->required();
  return camera;
}

OpenCamera::OpenCamera(const std::string& selector) {
  std::vector<std::string> names;
  const int count = OxDiscoverCameraDevices(names);
  int index = -1;
  if (IsIndex(selector)) {
    index = std::stoi(selector);
    if (index >= count) {
      throw CommandError{
          kNotFound, "no camera with index " + selector + " (" + std::to_string(count) + " found)"};
    }
  } else {
    for (int i = 0; i < count; ++i) {
      // The last matching entry wins.
      if (PathOfDisplayName(names[static_cast<size_t>(i)]) == selector) index = i;
    }
    if (index < 0) throw CommandError{kNotFound, NoCameraAt(selector)};
  }

  camera = OxInitialCameraDevice(index);
  if (!camera) throw CommandError{kNotFound, "camera " + selector + " is gone"};
  OxGetDevicePath(camera, devicePath);
  if (OxOpen(camera) != 0) throw CommandError{kFailure, "cannot open " + devicePath};
}

OpenCamera::~OpenCamera() {
  if (camera) OxClose(camera);
}

}  // namespace oxcam
