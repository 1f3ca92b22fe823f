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

struct SubdevState {
  std::map<std::pair<uint32_t, uint32_t>, v4l2_mbus_framefmt> formats;  // by (pad, stream)
  std::map<std::pair<uint32_t, uint32_t>, v4l2_rect> crops;             // pads that crop
  std::vector<v4l2_subdev_route> routes;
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
