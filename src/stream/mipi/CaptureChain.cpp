// The pipeline every MIPI camera is captured with: "mipi-m_pipeline", the
// board's source, caps filters and converters in order, and the
// application sink "sink".
#include "stream/mipi/CaptureChain.h"

#include <utility>
#include <vector>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "stream/PixelFormats.h"
#include "stream/VideoNodeModes.h"
#include "stream/mipi/MIPICameraStreamer.h"

namespace ox::stream::mipi {

// Returns null when the platform cannot make the element; the floating reference is sunk into the
// handle.
gst::ElementPtr Make(const std::string& factory, const std::string& name) {
  return gst::AdoptElement(platform::Current().MakeElement(factory, name));
}

gst::ElementPtr CapsFilter(const std::string& name, const gst::CapsPtr& caps) {
  gst::ElementPtr filter = Make("capsfilter", name);
  // A null filter is returned as it is and is caught later by AllMade.
  if (filter) g_object_set(filter.get(), "caps", caps.get(), nullptr);
  return filter;
}

}  // namespace ox::stream::mipi

namespace {

constexpr const char* kPipelineName = "mipi-m_pipeline";
// Samples the application sink queues before it drops the oldest.
constexpr unsigned kSinkQueueDepth = 2;

bool AllMade(const std::vector<ox::gst::ElementPtr>& elements) {
  for (const ox::gst::ElementPtr& element : elements) {
    if (!element) return false;
  }
  return true;
}

}  // namespace

ox::gst::ElementPtr MIPICameraStreamer::NewPipeline() {
  return ox::gst::AdoptElement(gst_pipeline_new(kPipelineName));
}

// `chain` is in link order, and its last element must be the application sink: it gets the sink
// properties and becomes the AppSinkPipeline's sink.
int MIPICameraStreamer::AdoptChain(ox::gst::ElementPtr newPipeline,
                                   std::vector<ox::gst::ElementPtr> chain) {
  // Returning here drops every handle, so no element made so far leaks.
  if (!newPipeline || !AllMade(chain)) {
    OX_ERROR("Failed to create elements");
    return -1;
  }
  // Drop with max-buffers 2 keeps only the newest samples; with sync off, they are delivered
  // without waiting for the clock.
  g_object_set(chain.back().get(), "max-buffers", kSinkQueueDepth, "drop", TRUE, "sync", FALSE,
               nullptr);
  // The bin takes a reference of its own to each element.
  for (const ox::gst::ElementPtr& element : chain)
    gst_bin_add(GST_BIN(newPipeline.get()), element.get());
  // Each element is linked to the next. A failure discards the unadopted bin and its elements when
  // the handles go out of scope.
  for (size_t i = 1; i < chain.size(); ++i) {
    if (!gst_element_link(chain[i - 1].get(), chain[i].get())) {
      OX_ERROR("Failed to link elements");
      return -1;
    }
  }
  pipeline.Adopt(std::move(newPipeline), std::move(chain.back()));
  return 0;
}

int MIPICameraStreamer::BuildCaptureChain(ox::gst::ElementPtr source, const OxFormat& format) {
  ox::gst::ElementPtr newPipeline = NewPipeline();
  // The node's own listing supplies the exact frame period behind the entry's whole rate.
  const ox::gst::CapsPtr caps = ox::stream::CapsForListedFormat(videoFd.get(), format);
  // gst_caps_to_string allocates the text, and g_free releases it after logging.
  gchar* text = gst_caps_to_string(caps.get());
  OX_TRACE("GstCaps: {}", text);
  g_free(text);
  std::vector<ox::gst::ElementPtr> chain;
  chain.push_back(std::move(source));
  chain.push_back(ox::stream::mipi::CapsFilter("capsfilter", caps));
  chain.push_back(ox::stream::mipi::Make("appsink", "sink"));
  return AdoptChain(std::move(newPipeline), std::move(chain));
}
