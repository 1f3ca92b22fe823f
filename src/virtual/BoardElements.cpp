#include "virtual/BoardElements.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstdio>

#include "virtual/gst/OxVirtualSrc.h"

namespace ox::virt {
namespace {

// Whether the board's device tree names a Raspberry Pi, whose cameras
// libcamera drives: its "libcamerasrc" exists there and nowhere else.
bool DrivenByLibcamera(platform::Platform& board) {
  const auto compatible = board.ReadFile("/sys/firmware/devicetree/base/compatible");
  if (!compatible) return false;
  const std::string vendor = "raspberrypi,";
  for (size_t at = 0; at < compatible->size();) {
    const size_t end = std::min(compatible->find('\0', at), compatible->size());
    if (compatible->compare(at, vendor.size(), vendor) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The board's element that takes the place of a platform source, or "" for
// an element the board leaves to GStreamer. libcamera's source streams the
// sensor through the links its pipeline handler set up; the board's source
// streams the capture node the same way.
std::string StandInFor(const std::string& factory, platform::Platform& board) {
  if (factory == "v4l2src") return kVirtualSourceFactory;
  if (factory == "libcamerasrc" && DrivenByLibcamera(board)) return kVirtualSourceFactory;
  return "";
}

}  // namespace

GstElement* MakeBoardElement(const std::string& factory, const std::string& name,
                             platform::Platform& board) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const char* elementName = name.empty() ? nullptr : name.c_str();
  const std::string standIn = StandInFor(factory, board);
  if (standIn.empty()) return gst_element_factory_make(factory.c_str(), elementName);
  RegisterVirtualSource();

  GstElementFactory* found = gst_element_factory_find(standIn.c_str());
  if (!found) {
    std::fprintf(stderr, "OrvaneSDK virtual board: no \"%s\" element to stand in for \"%s\"\n",
                 standIn.c_str(), factory.c_str());
    return nullptr;
  }
  GstElement* element = gst_element_factory_create(found, elementName);
  gst_object_unref(found);
  if (element) SetSourceBoard(element, board);
  return element;
}

}  // namespace ox::virt
