// The media graph of a camera's media device for one format set-up,
// released when it goes; a graph that does not populate is reported
// under the set-up's call site.
#pragma once

#include <orvanesdk/OxMedia.h>

#include <string>

#include "log/OxLogger.h"

namespace ox::stream::mipi {

class PopulatedGraph {
 public:
  PopulatedGraph(const std::string& path, OxCallSite site) : media(path) {
    populated = media.populate() == 0;
    if (!populated) OX_ERROR_AT(site, "Failed to populate media");
  }
  ~PopulatedGraph() { media.release(); }
  PopulatedGraph(const PopulatedGraph&) = delete;
  PopulatedGraph& operator=(const PopulatedGraph&) = delete;

  bool Populated() const { return populated; }
  libCamera::MediaDevice& Media() { return media; }

 private:
  libCamera::MediaDevice media;
  bool populated = false;
};

}  // namespace ox::stream::mipi
