// TI boards (J721E and its kin): the CSI-2 receiver's capture node through
// v4l2src; the receiver's pads are set up with the board's media graph.
#include "stream/mipi/CaptureChain.h"
#include "stream/mipi/MIPICameraStreamer.h"

int MIPICameraStreamer::TISetFormat(OxFormat format) {
  ox::gst::ElementPtr source = ox::stream::mipi::Make("v4l2src", "mipi-source");
  if (source) g_object_set(source.get(), "device", info.devicePath.c_str(), nullptr);
  return BuildCaptureChain(std::move(source), format);
}
