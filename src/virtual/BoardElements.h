// GStreamer elements on the virtual board. The board's own source
// ("oxvirtualsrc") stands in for the platform's capture sources; it lives in
// its own module, which hands its registration function over at load.
#pragma once

#include <string>

typedef struct _GstElement GstElement;

namespace ox::virt {

// Registers the board's elements with GStreamer when it is first needed.
using ElementRegistrar = void (*)();
void AddElementRegistrar(ElementRegistrar registrar);

// gst_element_factory_make, with the board's source for "v4l2src". Returns a
// floating reference or nullptr.
GstElement* MakeBoardElement(const std::string& factory, const std::string& name);

}  // namespace ox::virt
