// The library's configuration: section name -> key -> list of values, as read
// from OxConfig.conf. The manager reads it once and hands out copies.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

using OxConfigSection = std::unordered_map<std::string, std::vector<std::string>>;
using OxConfigMap = std::unordered_map<std::string, OxConfigSection>;
