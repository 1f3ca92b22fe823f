// What the board's media nodes have in common for the code that picks one:
// which nodes there are, which capture family a model names, and how a
// graph that does not populate is reported.
#pragma once

#include <orvanesdk/OxMedia.h>

#include <optional>
#include <string>
#include <vector>

#include "log/OxLogger.h"

namespace ox::media {

// The paths of the /dev/mediaN nodes in directory order; nullopt when /dev
// cannot be listed.
std::optional<std::vector<std::string>> MediaNodePaths();

// The family whose name the model carries ("TI-CSI2RX", "FSL Capture Media
// Device", "NVIDIA Tegra Video Input Device", "ipu6", "rp1-cfe", "unicam").
std::optional<MediaFamily> FamilyOfModel(const std::string& model);

// Logs at debug level, under `site`, why the graph at `path` did not
// populate (`error` is populate()'s result).
void ReportPopulateFailure(OxCallSite site, const std::string& path, int error);

}  // namespace ox::media
