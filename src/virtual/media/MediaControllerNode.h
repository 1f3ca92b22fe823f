// A /dev/mediaN node as the media controller core answers it: device
// information, the topology in the two-request protocol (counts, then the
// arrays), and link set-up. Link flags a client sets are kept in the state
// store, so the next process finds the pipeline as it was left.
#pragma once

#include <linux/media.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "virtual/CharDevice.h"
#include "virtual/DeviceStateStore.h"

namespace ox::virt {

// A graph with its object ids, as the kernel hands it out.
struct MediaTopology {
  // A data link by the pads it joins, for link set-up.
  struct DataLink {
    uint32_t linkIndex = 0;  // into `links`
    uint32_t sourceEntity = 0;
    uint16_t sourcePad = 0;
    uint32_t sinkEntity = 0;
    uint16_t sinkPad = 0;
  };
  std::vector<media_v2_entity> entities;
  std::vector<media_v2_interface> interfaces;
  std::vector<media_v2_pad> pads;
  std::vector<media_v2_link> links;  // data, interface and ancillary links
  std::vector<DataLink> dataLinks;
};

class MediaControllerNode : public CharDevice {
 public:
  // `topologyChanges`: the topology version moves on after each of the
  // first N topology requests.
  MediaControllerNode(media_device_info info, MediaTopology topology, uint32_t topologyChanges,
                      std::shared_ptr<DeviceStateStore> store);

  int Ioctl(unsigned long request, void* argument) override;

  // The flags of the link with graph object id `id` as a client would read
  // them now (0 for an unknown id).
  uint32_t LinkFlags(uint32_t id);
  uint64_t TopologyVersion();

 private:
  int Topology(media_v2_topology& topology);
  int SetupLink(media_link_desc& link);
  // The link flags with the kept ones applied.
  std::vector<uint32_t> CurrentFlags();
  std::vector<uint32_t> ParseFlags(const std::string& payload);

  media_device_info info;
  MediaTopology topology;
  std::shared_ptr<DeviceStateStore> store;
  std::mutex mutex;
  uint64_t version = 0;
  uint32_t pendingChanges = 0;
};

}  // namespace ox::virt
