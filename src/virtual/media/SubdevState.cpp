/*
 * Rebuilds a sub-device state's formats and crops from the power-up values, and turns a state into
 * line-based text and back so the ACTIVE state can be kept between processes. SubdevStateText
 * writes a route count, then client capabilities, routes, formats and crops. ReadSubdevStateText
 * reads the routes first, rebuilds the ends from them with ResetSubdevFormats, and then lays the
 * kept formats and crops over those ends. It refuses a line naming an end the routes did not
 * create; on refusal it returns no state and sets `reason`.
 */
#include "virtual/media/SubdevState.h"

#include <cstdio>
#include <sstream>

namespace ox::virt {

void ResetSubdevFormats(const EntityDescription& entity, SubdevState& state) {
  // Both maps are cleared first, so ends left over from an earlier routing disappear.
  state.formats.clear();
  state.crops.clear();
  const auto reset = [&](uint32_t pad, uint32_t stream) {
    const PadDescription& description = entity.pads[pad];
    state.formats[{pad, stream}] = description.initial;
    if (description.crop)
      state.crops[{pad, stream}] =
          v4l2_rect{0, 0, description.initial.width, description.initial.height};
  };
  // An entity that does not route gets every pad at stream 0; a routing one gets only the two ends
  // of each active route, so unused pads and streams have no format.
  if (!entity.routes) {
    for (uint32_t pad = 0; pad < entity.pads.size(); ++pad) reset(pad, 0);
    return;
  }
  for (const v4l2_subdev_route& route : state.routes) {
    if (!(route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE)) continue;
    reset(route.sink_pad, route.sink_stream);
    reset(route.source_pad, route.source_stream);
  }
}

std::string SubdevStateText(const SubdevState& state) {
  char line[160];
  // The table's length comes first, so that an emptied table is kept as
  // such and not taken for a state never kept.
  std::snprintf(line, sizeof line, "routes %zu\n", state.routes.size());
  std::string text = line;
  // The line is written only when capabilities are set; when it is absent they read back as 0.
  if (state.clientCapabilities) {
    std::snprintf(line, sizeof line, "client-caps 0x%llx\n",
                  static_cast<unsigned long long>(state.clientCapabilities));
    text += line;
  }
  for (const v4l2_subdev_route& r : state.routes) {
    std::snprintf(line, sizeof line, "route %u %u %u %u %u\n", r.sink_pad, r.sink_stream,
                  r.source_pad, r.source_stream, r.flags);
    text += line;
  }
  for (const auto& [end, f] : state.formats) {
    // The fields are written in the order ReadSubdevStateText parses them; if one side changes
    // alone, kept states stop parsing and fall back to power-up.
    std::snprintf(line, sizeof line, "format %u %u 0x%04x %u %u %u %u %u %u %u\n", end.first,
                  end.second, f.code, f.width, f.height, f.field, f.colorspace,
                  unsigned{f.xfer_func}, unsigned{f.ycbcr_enc}, unsigned{f.quantization});
    text += line;
  }
  for (const auto& [end, r] : state.crops) {
    std::snprintf(line, sizeof line, "crop %u %u %d %d %u %u\n", end.first, end.second, r.left,
                  r.top, r.width, r.height);
    text += line;
  }
  return text;
}

std::optional<SubdevState> ReadSubdevStateText(const std::string& text,
                                               const EntityDescription& entity,
                                               std::string& reason) {
  SubdevState state;
  std::vector<std::string> lines;
  std::istringstream input(text);
  // The lines are collected first because the text is read in two passes.
  for (std::string line; std::getline(input, line);) lines.push_back(line);
  const auto refuse = [&](const std::string& line) {
    reason = "line \"" + line + "\" does not fit the sub-device";
    return std::nullopt;
  };
  const auto is = [&](uint32_t pad, uint32_t direction) {
    return pad < entity.pads.size() && (entity.pads[pad].flags & direction);
  };
  // Routes first: they decide which ends have formats.
  size_t counted = 0;
  for (const std::string& line : lines) {
    if (line.rfind("routes ", 0) == 0) {
      char extra = 0;
      // The trailing %c catches extra text: a clean line converts exactly one item, so anything
      // after the count refuses it.
      if (std::sscanf(line.c_str(), "routes %zu %c", &counted, &extra) != 1) return refuse(line);
      continue;
    }
    if (line.rfind("route ", 0) != 0) continue;
    v4l2_subdev_route r{};
    char extra = 0;
    // A route line is refused for an entity that does not route, for wrong pad directions, for a
    // stream above 63, or for any flag other than ACTIVE.
    if (!entity.routes ||
        std::sscanf(line.c_str(), "route %u %u %u %u %u %c", &r.sink_pad, &r.sink_stream,
                    &r.source_pad, &r.source_stream, &r.flags, &extra) != 5 ||
        !is(r.sink_pad, MEDIA_PAD_FL_SINK) || !is(r.source_pad, MEDIA_PAD_FL_SOURCE) ||
        r.sink_stream > 63 || r.source_stream > 63 || r.flags > V4L2_SUBDEV_ROUTE_FL_ACTIVE)
      return refuse(line);
    state.routes.push_back(r);
  }
  // E.g. "routes 2" with a single route line is refused; without a routes line the count stays 0,
  // so any route line also fails here.
  if (counted != state.routes.size()) {
    reason = "the routes do not number what their count says";
    return std::nullopt;
  }
  // The ends are built from the routes just read, so the second pass can tell which format and
  // crop lines fit.
  ResetSubdevFormats(entity, state);
  for (const std::string& line : lines) {
    char extra = 0;
    uint32_t pad = 0;
    uint32_t stream = 0;
    // The prefix matches both "routes" and "route" lines, which were handled in the first pass.
    if (line.rfind("route", 0) == 0) continue;
    if (line.rfind("client-caps ", 0) == 0) {
      unsigned long long capabilities = 0;
      if (std::sscanf(line.c_str(), "client-caps 0x%llx %c", &capabilities, &extra) != 1 ||
          (capabilities & ~kKnownClientCapabilities) != 0)
        return refuse(line);
      state.clientCapabilities = capabilities;
    } else if (line.rfind("format ", 0) == 0) {
      v4l2_mbus_framefmt f{};
      unsigned xfer = 0, ycbcr = 0, quantization = 0;
      // The end must already exist, and colour fields above 16 bits are refused, so the narrowing
      // casts below keep every accepted value.
      if (std::sscanf(line.c_str(), "format %u %u 0x%x %u %u %u %u %u %u %u %c", &pad, &stream,
                      &f.code, &f.width, &f.height, &f.field, &f.colorspace, &xfer, &ycbcr,
                      &quantization, &extra) != 10 ||
          !state.formats.count({pad, stream}) || xfer > 0xffff || ycbcr > 0xffff ||
          quantization > 0xffff)
        return refuse(line);
      f.xfer_func = static_cast<uint16_t>(xfer);
      f.ycbcr_enc = static_cast<uint16_t>(ycbcr);
      f.quantization = static_cast<uint16_t>(quantization);
      state.formats[{pad, stream}] = f;
    } else if (line.rfind("crop ", 0) == 0) {
      v4l2_rect r{};
      if (std::sscanf(line.c_str(), "crop %u %u %d %d %u %u %c", &pad, &stream, &r.left, &r.top,
                      &r.width, &r.height, &extra) != 6 ||
          !state.crops.count({pad, stream}))
        return refuse(line);
      state.crops[{pad, stream}] = r;
    } else {
      // Any other line, an empty one included, refuses the whole text.
      return refuse(line);
    }
  }
  // Crops are checked only after every line has been applied, against the final formats; 64-bit
  // sums keep left plus width from wrapping. E.g. left 600 with width 100 in a 640-wide frame is
  // refused.
  for (const auto& [end, r] : state.crops) {
    // Every crop end also has a format, because the reset creates them together.
    const v4l2_mbus_framefmt& frame = state.formats.at(end);
    if (r.left < 0 || r.top < 0 || r.width < 1 || r.height < 1 ||
        uint64_t{static_cast<uint32_t>(r.left)} + r.width > frame.width ||
        uint64_t{static_cast<uint32_t>(r.top)} + r.height > frame.height) {
      reason = "a crop rectangle outside its frame";
      return std::nullopt;
    }
  }
  return state;
}

}  // namespace ox::virt
