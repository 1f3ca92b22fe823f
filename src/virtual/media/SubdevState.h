// The formats, crop rectangles and routes of a sub-device in one state
// (its ACTIVE state, or an open file's TRY state), and the text its state
// store keeps of the ACTIVE one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SubdevApi.h"
#include "virtual/media/MediaGraphDescription.h"

namespace ox::virt {

// The client capabilities the sub-device core knows.
constexpr uint64_t kKnownClientCapabilities =
    V4L2_SUBDEV_CLIENT_CAP_STREAMS | V4L2_SUBDEV_CLIENT_CAP_INTERVAL_USES_WHICH;

struct SubdevState {
  std::map<std::pair<uint32_t, uint32_t>, v4l2_mbus_framefmt> formats;  // by (pad, stream)
  std::map<std::pair<uint32_t, uint32_t>, v4l2_rect> crops;             // pads that crop
  std::vector<v4l2_subdev_route> routes;
  // The client capabilities of the file that last changed this state (what
  // a bus analyser would see; the kernel keeps them per file).
  uint64_t clientCapabilities = 0;
};

// Gives every end its pad's power-up format (and crop): every pad's stream
// 0 without routing; with routing, the two ends of each active route and
// nothing else.
void ResetSubdevFormats(const EntityDescription& entity, SubdevState& state);

std::string SubdevStateText(const SubdevState& state);

// The state the text describes: its routes must join the sub-device's sink
// and source pads, and every format and crop must be one of the ends they
// give. nullopt, with the reason, otherwise.
std::optional<SubdevState> ReadSubdevStateText(const std::string& text,
                                               const EntityDescription& entity,
                                               std::string& reason);

}  // namespace ox::virt
