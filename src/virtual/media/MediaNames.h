// The words board files use for media-controller values: bus codes
// (SRGGB10_1X10), entity functions (camera-sensor), fields and colour
// encodings, as media-ctl spells them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ox::virt {

struct NamedValue {
  const char* name;
  uint32_t value;
};

// MEDIA_BUS_FMT_<name> without its prefix.
const std::vector<NamedValue>& MbusCodeNames();
// MEDIA_ENT_F_* in lower case with dashes ("camera-sensor", "io-v4l").
const std::vector<NamedValue>& EntityFunctionNames();
// enum v4l2_field, v4l2_colorspace, v4l2_xfer_func, v4l2_ycbcr_encoding
// and v4l2_quantization, as media-ctl prints them.
const std::vector<NamedValue>& FieldNames();
const std::vector<NamedValue>& ColorspaceNames();
const std::vector<NamedValue>& XferFuncNames();
const std::vector<NamedValue>& YcbcrEncodingNames();
const std::vector<NamedValue>& QuantizationNames();
// The media controller's and sub-devices' requests by their macro names
// (MEDIA_IOC_SETUP_LINK, VIDIOC_SUBDEV_S_ROUTING), for faults aimed at one.
const std::vector<NamedValue>& IoctlRequestNames();

std::optional<uint32_t> ValueNamed(const std::vector<NamedValue>& names, const std::string& name);
// "a, b, c": the names a board file may use, for messages.
std::string NameList(const std::vector<NamedValue>& names);

}  // namespace ox::virt
