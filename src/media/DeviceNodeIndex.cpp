/*
 * Fills a map from device numbers to /dev node names in a single scan, which MediaEntity consults
 * while a graph populates.
 */
#include "media/DeviceNodeIndex.h"

#include <exception>
#include <iostream>

#include "media/DeviceNodes.h"

libCamera::MediaDevice::DeviceNodeIndex::DeviceNodeIndex() {
  try {
    ox::media::ScanDeviceNodes([&](const std::string& node, unsigned major, unsigned minor) {
      names.emplace(std::make_pair(major, minor), node);
      // Returning false keeps the scan going through all of /dev.
      return false;
    });
  } catch (const std::exception& error) {
    std::cerr << "Exception while processing: " << error.what() << "\n";
  }
}

std::string libCamera::MediaDevice::DeviceNodeIndex::Find(unsigned major, unsigned minor) const {
  const auto found = names.find({major, minor});
  return found == names.end() ? std::string() : found->second;
}
