// A platform that keeps a reference to every GStreamer element the library
// has made through it, with the factory the library asked for (which the
// virtual board may have stood in for), so that a test can look at the
// pipeline behind the API.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stream/GstHandles.h"
#include "support/ForwardingPlatform.h"

class ElementWatch : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  GstElement* MakeElement(const std::string& factory, const std::string& name) override {
    GstElement* element = ForwardingPlatform::MakeElement(factory, name);
    if (element) made.emplace_back(factory, ox::gst::ShareElement(element));
    return element;
  }

  // The factory the library asked for when it made `element`; "" when it
  // did not make it here.
  std::string FactoryAskedFor(GstElement* element) const {
    for (const auto& [factory, each] : made) {
      if (each.get() == element) return factory;
    }
    return "";
  }
  // The last element made for `factory`; null when none.
  GstElement* LastMade(const std::string& factory) const {
    for (auto each = made.rbegin(); each != made.rend(); ++each) {
      if (each->first == factory) return each->second.get();
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, ox::gst::ElementPtr>> made;
};
