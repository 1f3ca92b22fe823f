// Small reads on media and sub-device nodes that discovery makes without
// building a whole media graph.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/SubdevApi.h"

// The entity names of the media device open on `fd`: one topology request
// for the count, one for the records. nullopt when either fails.
std::optional<std::vector<std::string>> ReadEntityNames(int fd);

// The active routing table of the sub-device open on `fd` (the media
// layer's request). nullopt when the sub-device has no routing table or a
// request fails.
std::optional<std::vector<v4l2_subdev_route>> ReadActiveRoutes(int fd);
