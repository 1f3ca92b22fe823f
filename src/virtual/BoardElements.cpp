#include "virtual/BoardElements.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "virtual/gst/IpuCameraSrc.h"
#include "virtual/gst/NvCameraSrc.h"
#include "virtual/gst/NvVidConv.h"
#include "virtual/gst/OxVirtualSrc.h"

namespace ox::virt {
namespace {

// Whether one of the board's device-tree compatible strings begins with
// `prefix`.
bool CompatibleWith(platform::Platform& board, const std::string& prefix) {
  const auto compatible = board.ReadFile("/sys/firmware/devicetree/base/compatible");
  if (!compatible) return false;
  for (size_t at = 0; at < compatible->size();) {
    const size_t end = std::min(compatible->find('\0', at), compatible->size());
    if (compatible->compare(at, prefix.size(), prefix) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool Everywhere(platform::Platform&) {
  return true;
}

// A Raspberry Pi, whose cameras libcamera drives.
bool RaspberryPi(platform::Platform& board) {
  return CompatibleWith(board, "raspberrypi,");
}

// A Jetson: its SoC is a Tegra, and its software carries NVIDIA's camera
// source and converter.
bool Jetson(platform::Platform& board) {
  return CompatibleWith(board, "nvidia,tegra");
}

// An Intel board with the IPU6 input system, whose media device is
// "ipu6": its camera stack carries "icamerasrc".
bool Ipu6(platform::Platform& board) {
  const std::string devices = "/sys/bus/media/devices";
  for (const std::string& device :
       board.ListDirectory(devices).value_or(std::vector<std::string>{})) {
    if (board.ReadFile(devices + "/" + device + "/model") == "ipu6\n") return true;
  }
  return false;
}

// A platform element and the board's element that stands in for it on the
// boards that have it.
struct StandIn {
  const char* factory;
  const char* boardFactory;
  bool (*registerElement)();
  bool (*boardHasIt)(platform::Platform&);
};

// libcamera's source streams the sensor through the links its pipeline
// handler set up; the board's source streams the capture node the same way.
const StandIn kStandIns[] = {
    {"v4l2src", kVirtualSourceFactory, RegisterVirtualSource, Everywhere},
    {"libcamerasrc", kVirtualSourceFactory, RegisterVirtualSource, RaspberryPi},
    {"nvv4l2camerasrc", kNvCameraSourceFactory, RegisterNvCameraSource, Jetson},
    {"nvvidconv", kNvConverterFactory, RegisterNvConverter, Jetson},
    {"icamerasrc", kIpuCameraSourceFactory, RegisterIpuCameraSource, Ipu6},
};

const StandIn* StandInFor(const std::string& factory) {
  for (const StandIn& standIn : kStandIns) {
    if (factory == standIn.factory) return &standIn;
  }
  return nullptr;
}

// Gives `element`, and every element inside it, the board whose nodes it
// streams.
void GiveBoard(GstElement* element, platform::Platform& board) {
  if (SetSourceBoard(element, board) || SetIpuCameraSourceBoard(element, board) ||
      !GST_IS_BIN(element))
    return;
  GstIterator* children = gst_bin_iterate_elements(GST_BIN(element));
  GValue child = G_VALUE_INIT;
  while (gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
    GiveBoard(GST_ELEMENT(g_value_get_object(&child)), board);
    g_value_reset(&child);
  }
  g_value_unset(&child);
  gst_iterator_free(children);
}

}  // namespace

GstElement* MakeBoardElement(const std::string& factory, const std::string& name,
                             platform::Platform& board) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const char* elementName = name.empty() ? nullptr : name.c_str();
  const StandIn* standIn = StandInFor(factory);
  if (!standIn) return gst_element_factory_make(factory.c_str(), elementName);
  // A platform element of another board does not exist on this one.
  if (!standIn->boardHasIt(board)) return nullptr;

  if (!standIn->registerElement()) {
    std::fprintf(stderr, "OrvaneSDK virtual board: no \"%s\" element to stand in for \"%s\"\n",
                 standIn->boardFactory, factory.c_str());
    return nullptr;
  }
  GstElement* element = gst_element_factory_make(standIn->boardFactory, elementName);
  if (element) GiveBoard(element, board);
  return element;
}

}  // namespace ox::virt
