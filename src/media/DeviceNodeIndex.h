// The device nodes of /dev read once, so that populating a graph of N
// entities lists /dev once instead of N times.
#pragma once

#include <orvanesdk/OxMedia.h>

#include <string>
#include <unordered_map>
#include <utility>

struct libCamera::MediaDevice::DeviceNodeIndex {
  // Reads /dev (the first node in directory order wins for each number).
  DeviceNodeIndex();
  // The node's name, or "" when /dev has none with these numbers.
  std::string Find(unsigned major, unsigned minor) const;

  std::unordered_map<std::pair<unsigned, unsigned>, std::string, pair_hash> names;
};
