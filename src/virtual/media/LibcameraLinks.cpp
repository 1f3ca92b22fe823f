/*
 * Plays a media client that prepares a sensor's path for streaming. Each /dev/media* device is
 * opened in turn and its topology read. The entity whose name ends in " <client>" is found there,
 * and the walk goes downstream one data link at a time, enabling each link that is off, until a
 * capture node is reached. The first device that either holds the sensor or fails decides the
 * answer.
 */
#include "virtual/media/LibcameraLinks.h"

#include <fcntl.h>
#include <linux/media.h>

#include <cstdint>
#include <vector>

#include "virtual/VirtualPlatform.h"

namespace ox::virt {
namespace {

struct Graph {
  std::vector<media_v2_entity> entities;
  std::vector<media_v2_pad> pads;
  std::vector<media_v2_link> links;
};

// The topology ioctl carries user arrays as 64-bit integers, so the vector's data pointer is
// passed as a number.
template <typename T>
uint64_t Pointer(std::vector<T>& objects) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(objects.data()));
}

// The first call, with zero counts and no arrays, only learns the counts. The second fills vectors
// sized to them. A changed topology_version between the two means the counts may no longer fit, so
// the read fails.
bool ReadGraph(VirtualPlatform& board, int fd, Graph& graph) {
  media_v2_topology counts{};
  if (board.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &counts) < 0) return false;
  graph.entities.resize(counts.num_entities);
  graph.pads.resize(counts.num_pads);
  graph.links.resize(counts.num_links);
  media_v2_topology arrays{};
  arrays.num_entities = counts.num_entities;
  arrays.num_pads = counts.num_pads;
  arrays.num_links = counts.num_links;
  arrays.ptr_entities = Pointer(graph.entities);
  arrays.ptr_pads = Pointer(graph.pads);
  arrays.ptr_links = Pointer(graph.links);
  return board.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &arrays) == 0 &&
         arrays.topology_version == counts.topology_version;
}

const media_v2_pad* Pad(const Graph& graph, uint32_t id) {
  for (const media_v2_pad& pad : graph.pads) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

const media_v2_entity* Entity(const Graph& graph, uint32_t id) {
  for (const media_v2_entity& entity : graph.entities) {
    if (entity.id == id) return &entity;
  }
  return nullptr;
}

bool IsCaptureNode(const Graph& graph, uint32_t entity) {
  const media_v2_entity* found = Entity(graph, entity);
  return found && found->function == MEDIA_ENT_F_IO_V4L;
}

// The data link to follow out of `entity`: the first to a capture node,
// else the first of all; nullptr when none leaves it.
const media_v2_link* NextLink(const Graph& graph, uint32_t entity) {
  const media_v2_link* chosen = nullptr;
  for (const media_v2_link& link : graph.links) {
    // Only data links are followed; interface and ancillary links are skipped.
    if ((link.flags & MEDIA_LNK_FL_LINK_TYPE) != MEDIA_LNK_FL_DATA_LINK) continue;
    const media_v2_pad* source = Pad(graph, link.source_id);
    const media_v2_pad* sink = Pad(graph, link.sink_id);
    if (!source || !sink || source->entity_id != entity) continue;
    // A link into a capture node wins at once; otherwise the first outgoing data link is kept in
    // case no capture link turns up.
    if (IsCaptureNode(graph, sink->entity_id)) return &link;
    if (!chosen) chosen = &link;
  }
  return chosen;
}

bool Enable(VirtualPlatform& board, int fd, const Graph& graph, const media_v2_link& link) {
  // An already enabled link needs no ioctl.
  if (link.flags & MEDIA_LNK_FL_ENABLED) return true;
  const media_v2_pad* source = Pad(graph, link.source_id);
  const media_v2_pad* sink = Pad(graph, link.sink_id);
  media_link_desc request{};
  request.source.entity = source->entity_id;
  request.source.index = static_cast<uint16_t>(source->index);
  request.sink.entity = sink->entity_id;
  request.sink.index = static_cast<uint16_t>(sink->index);
  // The link-type bits are cleared and ENABLED is added; any other flags the link had are kept.
  request.flags = (link.flags & ~MEDIA_LNK_FL_LINK_TYPE) | MEDIA_LNK_FL_ENABLED;
  return board.Ioctl(fd, MEDIA_IOC_SETUP_LINK, &request) == 0;
}

// 1: the sensor's path is enabled, 0: the graph has no such sensor, -1: failure.
int EnableOnGraph(VirtualPlatform& board, int fd, const std::string& client) {
  Graph graph;
  if (!ReadGraph(board, fd, graph)) return -1;
  // For client "3-0048", an entity named "imx219 3-0048" matches. The name must be longer than the
  // suffix, so " 3-0048" alone does not. If several names match, the last one wins.
  const std::string suffix = " " + client;
  uint32_t entity = 0;
  for (const media_v2_entity& candidate : graph.entities) {
    const std::string name = candidate.name;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      entity = candidate.id;
  }
  if (entity == 0) return 0;
  // The steps are bounded by the entity count, so links that loop back cannot make the walk run
  // forever.
  for (size_t step = 0; step < graph.entities.size() && !IsCaptureNode(graph, entity); ++step) {
    const media_v2_link* link = NextLink(graph, entity);
    if (!link || !Enable(board, fd, graph, *link)) return -1;
    entity = Pad(graph, link->sink_id)->entity_id;
  }
  // The walk can also end by running out of steps, which is a failure rather than "no sensor".
  return IsCaptureNode(graph, entity) ? 1 : -1;
}

}  // namespace

bool EnableSensorLinks(VirtualPlatform& board, const std::string& client) {
  for (const std::string& name : board.ListDirectory("/dev").value_or(std::vector<std::string>{})) {
    if (name.rfind("media", 0) != 0) continue;
    const int fd = board.Open("/dev/" + name, O_RDWR);
    if (fd < 0) continue;
    const int result = EnableOnGraph(board, fd, client);
    board.Close(fd);
    // 0 means this device lacks the sensor, so the search moves on; 1 or -1 ends it.
    if (result != 0) return result > 0;
  }
  return false;
}

}  // namespace ox::virt
