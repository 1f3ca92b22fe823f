#include "media/Topology.h"

#include <algorithm>
#include <cerrno>

#include "platform/Platform.h"

namespace {

// A graph that changes this often while being read is not settling: the
// reader gives up instead of looping for as long as it changes.
constexpr int kMaxRequests = 16;

template <typename Record>
__u64 Address(std::vector<Record>& records) {
  return records.empty() ? 0 : reinterpret_cast<uintptr_t>(records.data());
}

// Whether the answer fits the arrays it was given: a kernel fills no more
// than the room it is told of, a driver that claims more is not believed.
bool Fits(const media_v2_topology& answer, size_t entities, size_t interfaces, size_t links,
          size_t pads) {
  return answer.num_entities <= entities && answer.num_interfaces <= interfaces &&
         answer.num_links <= links && answer.num_pads <= pads;
}

}  // namespace

bool libCamera::MediaDevice::Topology::Read(int fd) {
  __u64 remembered = ~__u64{0};
  for (int request = 0; request < kMaxRequests; ++request) {
    media_v2_topology answer{};
    answer.num_entities = static_cast<__u32>(entities.size());
    answer.ptr_entities = Address(entities);
    answer.num_interfaces = static_cast<__u32>(interfaces.size());
    answer.ptr_interfaces = Address(interfaces);
    answer.num_links = static_cast<__u32>(links.size());
    answer.ptr_links = Address(links);
    answer.num_pads = static_cast<__u32>(pads.size());
    answer.ptr_pads = Address(pads);
    if (ox::platform::Current().Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &answer) != 0) {
      if (errno != ENOSPC) return false;
      // The graph grew past the arrays: ask for its size again.
      entities.clear();
      interfaces.clear();
      links.clear();
      pads.clear();
      remembered = ~__u64{0};
      continue;
    }
    const bool fits = Fits(answer, entities.size(), interfaces.size(), links.size(), pads.size());
    if (answer.topology_version == remembered && fits) {
      entities.resize(answer.num_entities);
      interfaces.resize(answer.num_interfaces);
      links.resize(answer.num_links);
      pads.resize(answer.num_pads);
      IndexInterfaces();
      return true;
    }
    entities.assign(answer.num_entities, media_v2_entity{});
    interfaces.assign(answer.num_interfaces, media_v2_interface{});
    links.assign(answer.num_links, media_v2_link{});
    pads.assign(answer.num_pads, media_v2_pad{});
    remembered = answer.topology_version;
  }
  return false;
}

void libCamera::MediaDevice::Topology::IndexInterfaces() {
  for (const media_v2_link& link : links) {
    if ((link.flags & MEDIA_LNK_FL_LINK_TYPE) != MEDIA_LNK_FL_INTERFACE_LINK) continue;
    interfaceIdOfEntity.emplace(link.sink_id, link.source_id);  // the first one counts
  }
  for (const media_v2_interface& interface : interfaces) {
    interfaceById.emplace(interface.id, &interface);
  }
}

const media_v2_interface* libCamera::MediaDevice::Topology::InterfaceOf(uint32_t entityId) const {
  const auto link = interfaceIdOfEntity.find(entityId);
  if (link == interfaceIdOfEntity.end()) return nullptr;
  const auto interface = interfaceById.find(link->second);
  return interface == interfaceById.end() ? nullptr : interface->second;
}
