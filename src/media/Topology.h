// One consistent snapshot of a media device's graph, as the kernel's
// topology request gives it.
#pragma once

#include <linux/media.h>
#include <orvanesdk/OxMedia.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

struct libCamera::MediaDevice::Topology {
  // Asks for the graph until two successive answers carry the same version
  // (the graph may change between the request for its size and the one for
  // its contents). False when a request fails or the graph keeps changing.
  bool Read(int fd);
  // The interface of an entity: the one its first interface link comes
  // from; null when it has none.
  const media_v2_interface* InterfaceOf(uint32_t entityId) const;

  std::vector<media_v2_entity> entities;
  std::vector<media_v2_interface> interfaces;
  std::vector<media_v2_link> links;
  std::vector<media_v2_pad> pads;

 private:
  void IndexInterfaces();

  std::unordered_map<uint32_t, uint32_t> interfaceIdOfEntity;
  std::unordered_map<uint32_t, const media_v2_interface*> interfaceById;
};
