/*
 * Answers media controller ioctls for one fixed graph: device information, the topology, and link
 * set-up. The graph and its base link flags never change after construction. Only the flags a
 * client set are kept, as text in the state store, one "0xID 0xFLAGS" line per link whose flags
 * differ from its base flags. Topology and LinkFlags read those lines back through ParseFlags, and
 * SetupLink rewrites them inside the store's Update, each under the node's mutex. The topology
 * version is a counter that moves on only during the first topologyChanges topology requests.
 */
#include "virtual/media/MediaControllerNode.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace ox::virt {
namespace {

// Copies one array of the topology the way the core does: every object is
// counted; the objects are written only while the caller's array has room,
// and a full array makes the request fail with ENOSPC (the counts are then
// not handed back).
template <typename Object>
int CopyObjects(const std::vector<Object>& objects, uint64_t pointer, uint32_t room, int result) {
  // A null pointer means the caller asked only for counts, so nothing is copied. An earlier
  // failure is passed on untouched, so the first ENOSPC wins.
  auto* out = reinterpret_cast<Object*>(static_cast<uintptr_t>(pointer));
  if (out && result == 0) {
    // Example: 5 pads against room for 4 gives -ENOSPC and writes nothing; room for 6 copies all
    // 5.
    if (objects.size() > room) {
      result = -ENOSPC;
    } else {
      std::memcpy(out, objects.data(), objects.size() * sizeof(Object));
    }
  }
  return result;
}

}  // namespace

MediaControllerNode::MediaControllerNode(media_device_info deviceInfo, MediaTopology graph,
                                         uint32_t topologyChanges,
                                         std::shared_ptr<DeviceStateStore> stateStore)
    : info(deviceInfo),
      topology(std::move(graph)),
      store(std::move(stateStore)),
      pendingChanges(topologyChanges) {}

// MEDIA_IOC_DEVICE_INFO copies the info fixed at construction without taking the lock.
int MediaControllerNode::Ioctl(unsigned long request, void* argument) {
  switch (request) {
    case MEDIA_IOC_DEVICE_INFO: std::memcpy(argument, &info, sizeof info); return 0;
    case MEDIA_IOC_G_TOPOLOGY: return Topology(*static_cast<media_v2_topology*>(argument));
    case MEDIA_IOC_SETUP_LINK: return SetupLink(*static_cast<media_link_desc*>(argument));
    default: return -ENOTTY;
  }
}

std::vector<uint32_t> MediaControllerNode::CurrentFlags() {
  return ParseFlags(store->Load());
}

// Starts from each link's base flags in topology order, so entry i always belongs to
// topology.links[i]. A line must be exactly two hex numbers; a third token makes sscanf return 3,
// and the line counts as corrupt.
std::vector<uint32_t> MediaControllerNode::ParseFlags(const std::string& payload) {
  std::vector<uint32_t> flags;
  std::unordered_map<uint32_t, size_t> byId;
  for (size_t i = 0; i < topology.links.size(); ++i) {
    flags.push_back(topology.links[i].flags);
    byId[topology.links[i].id] = i;
  }
  // Lines are applied to a copy, so one bad line drops every kept flag at once instead of leaving
  // a partial set.
  std::vector<uint32_t> kept = flags;
  std::istringstream lines(payload);
  std::string line;
  while (std::getline(lines, line)) {
    uint32_t id = 0;
    uint32_t value = 0;
    char extra = 0;
    const auto found =
        std::sscanf(line.c_str(), "0x%" SCNx32 " 0x%" SCNx32 " %c", &id, &value, &extra) == 2
            ? byId.find(id)
            : byId.end();
    // Only the enabled bit of a link that can change is ever kept.
    if (found == byId.end() || (flags[found->second] & MEDIA_LNK_FL_IMMUTABLE) ||
        (value & ~MEDIA_LNK_FL_ENABLED) != (flags[found->second] & ~MEDIA_LNK_FL_ENABLED)) {
      // Reports the store as corrupt and falls back to the base flags of every link, discarding
      // lines already read.
      store->ReportCorrupt("link line \"" + line + "\" names no link this graph can change");
      return flags;
    }
    // A later line for the same id overwrites an earlier one.
    kept[found->second] = value;
  }
  return kept;
}

int MediaControllerNode::Topology(media_v2_topology& request) {
  std::lock_guard lock(mutex);
  // Works on a copy of the links, so the kept flags show in the answer while the base flags that
  // ParseFlags and SetupLink compare against stay untouched.
  std::vector<media_v2_link> links = topology.links;
  const std::vector<uint32_t> flags = CurrentFlags();
  for (size_t i = 0; i < links.size(); ++i) links[i].flags = flags[i];

  // The answer is built in a copy and written back only on success, so on ENOSPC the caller's
  // counts and pointers stay as they were.
  media_v2_topology answer = request;
  answer.topology_version = version;
  int result = CopyObjects(topology.entities, answer.ptr_entities, answer.num_entities, 0);
  result = CopyObjects(topology.interfaces, answer.ptr_interfaces, answer.num_interfaces, result);
  result = CopyObjects(topology.pads, answer.ptr_pads, answer.num_pads, result);
  result = CopyObjects(links, answer.ptr_links, answer.num_links, result);
  // The counts are always the full sizes, whatever room the caller gave; a first call with null
  // pointers learns them this way.
  answer.num_entities = static_cast<uint32_t>(topology.entities.size());
  answer.num_interfaces = static_cast<uint32_t>(topology.interfaces.size());
  answer.num_pads = static_cast<uint32_t>(topology.pads.size());
  answer.num_links = static_cast<uint32_t>(links.size());
  answer.reserved1 = answer.reserved2 = answer.reserved3 = answer.reserved4 = 0;
  // The version moves on per request, failed or not, until the changes are used up. With 2
  // changes, the first request reports 0, the second 1, and every later one 2.
  if (pendingChanges > 0) {
    --pendingChanges;
    ++version;
  }
  if (result == 0) request = answer;
  return result;
}

int MediaControllerNode::SetupLink(media_link_desc& request) {
  std::lock_guard lock(mutex);
  // Gives the number of pads the entity owns, or -1 if no entity has that id.
  const auto padCount = [&](uint32_t entity) -> int {
    bool exists = false;
    int count = 0;
    for (const media_v2_entity& candidate : topology.entities) exists |= candidate.id == entity;
    for (const media_v2_pad& pad : topology.pads) count += pad.entity_id == entity;
    return exists ? count : -1;
  };
  const int sourcePads = padCount(request.source.entity);
  const int sinkPads = padCount(request.sink.entity);
  if (sourcePads < 0 || sinkPads < 0) return -EINVAL;
  // Pad indexes count from 0 within the entity, so index 2 on an entity with 2 pads is refused.
  if (request.source.index >= sourcePads || request.sink.index >= sinkPads) return -EINVAL;
  const MediaTopology::DataLink* link = nullptr;
  // Only data links are in dataLinks, so interface and ancillary links cannot be set up. If two
  // entries match, the last one wins.
  for (const MediaTopology::DataLink& candidate : topology.dataLinks) {
    if (candidate.sourceEntity == request.source.entity &&
        candidate.sourcePad == request.source.index &&
        candidate.sinkEntity == request.sink.entity && candidate.sinkPad == request.sink.index)
      link = &candidate;
  }
  if (!link) return -EINVAL;
  // The reserved words are cleared in the caller's struct even when the change later fails.
  std::memset(request.reserved, 0, sizeof request.reserved);

  int result = 0;
  const bool saved = store->Update([&](std::string& payload) {
    std::vector<uint32_t> flags = ParseFlags(payload);
    // linkIndex was recorded as the link's position in topology.links, so it also indexes the
    // flags ParseFlags returns.
    const uint32_t current = flags[link->linkIndex];
    // Only the enabled bit can change; an immutable link cannot change at all.
    if ((current & ~MEDIA_LNK_FL_ENABLED) != (request.flags & ~MEDIA_LNK_FL_ENABLED) ||
        ((current & MEDIA_LNK_FL_IMMUTABLE) && current != request.flags)) {
      result = -EINVAL;
      return false;
    }
    // Asking for the flags already in force is no change, so the text is not rewritten.
    if (current == request.flags) return false;
    flags[link->linkIndex] = request.flags;
    // The text is rebuilt from scratch and lists only links that differ from their base flags. A
    // data link 0x02000005 set to enabled gives "0x02000005 0x00000001".
    payload.clear();
    for (size_t i = 0; i < flags.size(); ++i) {
      if (flags[i] == topology.links[i].flags) continue;
      char entry[40];
      std::snprintf(entry, sizeof entry, "0x%08" PRIx32 " 0x%08" PRIx32 "\n", topology.links[i].id,
                    flags[i]);
      payload += entry;
    }
    return true;
  });
  if (result != 0) return result;
  return saved ? 0 : -EIO;
}

// Reads the kept flags under the lock, so a corrupt store yields base flags here just as in
// ParseFlags.
uint32_t MediaControllerNode::LinkFlags(uint32_t id) {
  std::lock_guard lock(mutex);
  const std::vector<uint32_t> flags = CurrentFlags();
  for (size_t i = 0; i < topology.links.size(); ++i) {
    if (topology.links[i].id == id) return flags[i];
  }
  return 0;
}

uint64_t MediaControllerNode::TopologyVersion() {
  std::lock_guard lock(mutex);
  return version;
}

}  // namespace ox::virt
