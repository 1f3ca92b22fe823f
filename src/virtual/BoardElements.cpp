#include "virtual/BoardElements.h"

#include <gst/gst.h>

#include <cstdio>
#include <map>

#include "virtual/gst/OxVirtualSrc.h"

namespace ox::virt {
namespace {

// The platform sources and the board's element that takes each one's place.
const std::map<std::string, std::string>& StandIns() {
  static const std::map<std::string, std::string> table = {{"v4l2src", kVirtualSourceFactory}};
  return table;
}

}  // namespace

GstElement* MakeBoardElement(const std::string& factory, const std::string& name,
                             platform::Platform& board) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const char* elementName = name.empty() ? nullptr : name.c_str();
  const auto standIn = StandIns().find(factory);
  if (standIn == StandIns().end()) return gst_element_factory_make(factory.c_str(), elementName);
  RegisterVirtualSource();

  GstElementFactory* found = gst_element_factory_find(standIn->second.c_str());
  if (!found) {
    std::fprintf(stderr, "OrvaneSDK virtual board: no \"%s\" element to stand in for \"%s\"\n",
                 standIn->second.c_str(), factory.c_str());
    return nullptr;
  }
  GstElement* element = gst_element_factory_create(found, elementName);
  gst_object_unref(found);
  if (element) SetSourceBoard(element, board);
  return element;
}

}  // namespace ox::virt
