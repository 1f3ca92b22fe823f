// NVIDIA Jetson: the capture source in device memory where the sensor's
// width suits it, and the video converters that bring frames into system
// memory in the requested format.
#include <utility>
#include <vector>

#include "stream/PixelFormats.h"
#include "stream/VideoNodeModes.h"
#include "stream/mipi/CaptureChain.h"
#include "stream/mipi/MIPICameraStreamer.h"

namespace {

using ox::stream::mipi::CapsFilter;
using ox::stream::mipi::Make;

// Jetson's capture source takes widths in steps of this many pixels.
constexpr unsigned kJetsonSourceWidthStep = 64;

// The raw format the converters are asked for.
const char* ConverterFormatName(int32_t format) {
  return format == OX_IMAGE_FORMAT_MJPG ? "MJPG" : ox::stream::GstFormatName(format);
}

ox::gst::CapsPtr RawCaps(const char* format, bool deviceMemory) {
  ox::gst::CapsPtr caps(
      gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, nullptr));
  if (deviceMemory)
    gst_caps_set_features(caps.get(), 0, gst_caps_features_new("memory:NVMM", nullptr));
  return caps;
}

}  // namespace

int MIPICameraStreamer::JetsonSetFormat(OxFormat format) {
  ox::gst::ElementPtr newPipeline = NewPipeline();
  ox::gst::ElementPtr source;
  if (format.width % kJetsonSourceWidthStep == 0)
    source = Make("nvv4l2camerasrc", "nvv4l2camerasrc");
  const bool deviceMemorySource = source != nullptr;
  if (!source) source = Make("v4l2src", "v4l2src");
  if (source) g_object_set(source.get(), "device", info.devicePath.c_str(), nullptr);

  ox::gst::CapsPtr caps = ox::stream::CapsForListedFormat(videoFd.get(), format);
  const bool converters = Make("nvvidconv", "") != nullptr;
  if (converters && deviceMemorySource)
    gst_caps_set_features(caps.get(), 0, gst_caps_features_new("memory:NVMM", nullptr));

  std::vector<ox::gst::ElementPtr> chain;
  chain.push_back(std::move(source));
  chain.push_back(CapsFilter("capsfilter", caps));
  if (converters) {
    const char* name = ConverterFormatName(format.format);
    if (!deviceMemorySource) {
      chain.push_back(Make("nvvidconv", "nvvidconv_nvmm"));
      chain.push_back(CapsFilter("capsfilter_nvmm", RawCaps(name, true)));
    }
    chain.push_back(Make("nvvidconv", "nvvidconv_cpu"));
    chain.push_back(CapsFilter("capsfilter_cpu", RawCaps(name, false)));
  }
  chain.push_back(Make("appsink", "sink"));
  return AdoptChain(std::move(newPipeline), std::move(chain));
}
