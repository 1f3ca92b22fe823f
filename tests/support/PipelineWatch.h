// The default virtual board, keeping a reference to the last capture source
// and application sink the library made, so that a test can reach into the
// pipeline behind the API.
#pragma once

#include <gst/gst.h>

#include <string>

#include "stream/GstHandles.h"
#include "support/ForwardingPlatform.h"
#include "virtual/Board.h"

class PipelineWatch : public ForwardingPlatform {
 public:
  PipelineWatch() : ForwardingPlatform(ox::virt::LoadDefaultBoard()) {}

  GstElement* MakeElement(const std::string& factory, const std::string& name) override {
    GstElement* element = ForwardingPlatform::MakeElement(factory, name);
    if (element && factory == "v4l2src") source = ox::gst::ShareElement(element);
    if (element && factory == "appsink") sink = ox::gst::ShareElement(element);
    return element;
  }

  GstElement* Source() const { return source.get(); }
  GstElement* Sink() const { return sink.get(); }
  // The pipeline the last source was put in.
  GstElement* Pipeline() const {
    return source ? GST_ELEMENT(GST_OBJECT_PARENT(source.get())) : nullptr;
  }

 private:
  ox::gst::ElementPtr source;
  ox::gst::ElementPtr sink;
};
