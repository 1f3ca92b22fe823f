// Reading a media device's graph, and finding things in it.
#include <fcntl.h>
#include <unistd.h>

#include <orvanesdk/OxMedia.h>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "media/DeviceNodeIndex.h"
#include "media/Topology.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

namespace libCamera {
namespace {

// Keeps only the link-type bits, so that the data, interface and ancillary cases below compare
// whole types.
uint32_t LinkType(uint32_t flags) {
  return flags & MEDIA_LNK_FL_LINK_TYPE;
}

}  // namespace

// Only stores the path; nothing is opened until open(), acquire() or populate() runs.
MediaDevice::MediaDevice(const std::string& deviceNode) : deviceNode(deviceNode) {}

MediaDevice::~MediaDevice() {
  // An owner that forgot release() must not leak the node.
  close();
  clear();
}

int MediaDevice::open() {
  // A second open while the node is held returns -EBUSY, and ReportPopulateFailure logs that as
  // "already open".
  if (fd >= 0) return -EBUSY;
  const int opened = ox::platform::Current().Open(deviceNode, O_RDWR | O_CLOEXEC);
  // The failing open's errno is returned negated, and populate() passes it on unchanged.
  if (opened < 0) return -errno;
  fd = opened;
  return 0;
}

int MediaDevice::close() {
  if (fd >= 0) ox::platform::Current().Close(fd);
  fd = -1;
  return 0;
}

bool MediaDevice::acquire() {
  // Fails when the device is already acquired or when the node will not open; the descriptor is
  // kept until release().
  if (acquired || open() != 0) return false;
  acquired = true;
  return true;
}

int MediaDevice::release() {
  close();
  acquired = false;
  return 0;
}

bool MediaDevice::lock() {
  if (fd < 0) return false;
  // F_TLOCK does not wait: if another process holds the lock, this returns false at once.
  return ox::platform::Current().Lockf(fd, F_TLOCK, 0) == 0;
}

int MediaDevice::unlock() {
  if (fd < 0) return -EBADF;
  return ox::platform::Current().Lockf(fd, F_ULOCK, 0) == 0 ? 0 : -errno;
}

int MediaDevice::populate() {
  // An acquired device still holds its fd, so open() below makes populate return -EBUSY rather
  // than reading the graph.
  clear();
  const int opened = open();
  if (opened != 0) return opened;

  media_device_info info{};
  // A failed DEVICE_INFO ioctl or topology read reports -EINVAL, not errno.
  int result = -EINVAL;
  if (ox::platform::Current().Ioctl(fd, MEDIA_IOC_DEVICE_INFO, &info) == 0) {
    // strnlen bounds each name by its field, so a name that fills the field with no NUL is still
    // read correctly.
    driver.assign(info.driver, strnlen(info.driver, sizeof(info.driver)));
    model.assign(info.model, strnlen(info.model, sizeof(info.model)));
    version = info.media_version;
    hwRevision = info.hw_revision;
    Topology topology;
    if (topology.Read(fd)) {
      // The index exists only while entities are built, so each entity finds its node name by map
      // lookup instead of scanning /dev; afterwards getDeviceNodeName falls back to scanning.
      nodeIndex = std::make_unique<DeviceNodeIndex>();
      // The order is needed: pads look up their entity by id, and links look up pads or entities.
      // The && stops at the first failing step.
      valid = populateEntities(topology) == 0 && populatePads(topology) == 0 &&
              populateLinks(topology) == 0;
      nodeIndex.reset();
      if (valid) result = 0;
    }
  }
  // Closed again whatever the outcome, so a populated device holds no descriptor; setupLink opens
  // its own when it needs one.
  close();
  // On failure the partly built graph is dropped, leaving valid false and both lists empty.
  if (result != 0) clear();
  return result;
}

const media_v2_interface* MediaDevice::findInterface(const Topology& topology,
                                                     uint32_t entityId) const {
  return topology.InterfaceOf(entityId);
}

int MediaDevice::populateEntities(const Topology& topology) {
  for (const media_v2_entity& record : topology.entities) {
    // The interface may be null. objects takes ownership through addObject, and entities keeps
    // only the raw pointer taken before the move.
    auto entity = std::make_unique<MediaEntity>(this, &record, findInterface(topology, record.id));
    MediaEntity* raw = entity.get();
    std::unique_ptr<MediaObject> owned = std::move(entity);
    // A duplicate object id fails the whole populate.
    if (!addObject(owned)) return -EINVAL;
    entities.push_back(raw);
  }
  return 0;
}

int MediaDevice::populatePads(const Topology& topology) {
  for (const media_v2_pad& record : topology.pads) {
    // A pad whose entity id is unknown, or belongs to a pad or a link, fails the populate.
    auto* entity = dynamic_cast<MediaEntity*>(object(record.entity_id));
    if (!entity) return -EINVAL;
    std::unique_ptr<MediaObject> pad =
        std::make_unique<MediaPad>(this, record.id, record.index, entity, record.flags);
    MediaPad* raw = static_cast<MediaPad*>(pad.get());
    if (!addObject(pad)) return -EINVAL;
    entity->addPad(raw);
  }
  return 0;
}

int MediaDevice::populateLinks(const Topology& topology) {
  for (const media_v2_link& record : topology.links) {
    const uint32_t type = LinkType(record.flags);
    // Interface links tie an entity to its interface, which the entity's constructor has already
    // read; they build no object.
    if (type == MEDIA_LNK_FL_INTERFACE_LINK) continue;
    MediaObject* sourceObject = object(record.source_id);
    MediaObject* sinkObject = object(record.sink_id);
    if (!sourceObject || !sinkObject) return -EINVAL;
    // A data link is stored in objects and added to both pads, so it can be found from either end.
    // An ancillary link is only recorded on its source entity, and any other type is ignored.
    if (type == MEDIA_LNK_FL_DATA_LINK) {
      auto* source = dynamic_cast<MediaPad*>(sourceObject);
      auto* sink = dynamic_cast<MediaPad*>(sinkObject);
      if (!source || !sink) return -EINVAL;
      std::unique_ptr<MediaObject> link =
          std::make_unique<MediaLink>(this, record.id, source, sink, record.flags);
      MediaLink* raw = static_cast<MediaLink*>(link.get());
      if (!addObject(link)) return -EINVAL;
      source->addLink(raw);
      sink->addLink(raw);
    } else if (type == MEDIA_LNK_FL_ANCILLARY_LINK) {
      auto* source = dynamic_cast<MediaEntity*>(sourceObject);
      auto* sink = dynamic_cast<MediaEntity*>(sinkObject);
      if (!source || !sink) return -EINVAL;
      source->addAncillaryEntity(sink);
    }
  }
  return 0;
}

bool MediaDevice::addObject(std::unique_ptr<MediaObject>& added) {
  const uint32_t id = added->id;
  // .second is false when the id is already present.
  return objects.emplace(id, std::move(added)).second;
}

MediaObject* MediaDevice::object(uint32_t id) const {
  const auto found = objects.find(id);
  return found == objects.end() ? nullptr : found->second.get();
}

void MediaDevice::clear() {
  // entities only borrows pointers owned by objects, so both are emptied together.
  entities.clear();
  objects.clear();
  valid = false;
}

MediaEntity* MediaDevice::getEntityByName(const std::string& name) const {
  for (MediaEntity* entity : entities) {
    // Returns the first match in graph order; another entity with the same name is never returned.
    if (entity->name == name) return entity;
  }
  return nullptr;
}

MediaEntity* MediaDevice::getEntityById(int id) const {
  for (MediaEntity* entity : entities) {
    // Widening both sides to 64 bits means a negative id never matches.
    if (static_cast<int64_t>(entity->id) == id) return entity;
  }
  return nullptr;
}

MediaEntity* MediaDevice::getEntityByVideoNode(const int& major, const int& minor) const {
  for (MediaEntity* entity : entities) {
    if (entity->type == MediaEntity::Type::V4L2VideoDevice &&
        static_cast<int64_t>(entity->major) == major &&
        static_cast<int64_t>(entity->minor) == minor) {
      return entity;
    }
  }
  return nullptr;
}

std::unordered_map<std::string, MediaEntity*> MediaDevice::getEntityByVideoNodes(
    const std::set<std::string>& nodes) {
  // Paths that fail get_char_device are skipped, with the reason printed to standard error. When
  // two paths name the same numbers, the later one in set order wins.
  std::unordered_map<std::pair<unsigned, unsigned>, std::string, pair_hash> pathByNumbers;
  for (const std::string& path : nodes) {
    unsigned major = 0, minor = 0;
    if (get_char_device(path.c_str(), &major, &minor) != 0) continue;
    pathByNumbers[{major, minor}] = path;
  }
  std::unordered_map<std::string, MediaEntity*> result;
  for (MediaEntity* entity : entities) {
    if (entity->type != MediaEntity::Type::V4L2VideoDevice) continue;
    const auto found = pathByNumbers.find({entity->major, entity->minor});
    // Only video-device entities whose numbers match a given path appear in the result.
    if (found != pathByNumbers.end()) result[found->second] = entity;
  }
  return result;
}

MediaLink* MediaDevice::link(const MediaPad* source, const MediaPad* sink) {
  if (!source || !sink) return nullptr;
  // Only the source pad's links are searched, matching on the sink pad's id.
  for (MediaLink* candidate : source->links) {
    if (candidate->sink->id == sink->id) return candidate;
  }
  return nullptr;
}

MediaLink* MediaDevice::link(const MediaEntity* source, unsigned sourceIdx, const MediaEntity* sink,
                             unsigned sinkIdx) {
  if (!source || !sink) return nullptr;
  // An unknown pad index gives nullptr through the pad overload.
  return link(source->getPadByIndex(sourceIdx), sink->getPadByIndex(sinkIdx));
}

MediaLink* MediaDevice::link(const std::string& sourceName, unsigned sourceIdx,
                             const std::string& sinkName, unsigned sinkIdx) {
  return link(getEntityByName(sourceName), sourceIdx, getEntityByName(sinkName), sinkIdx);
}

int MediaDevice::setupLink(const MediaLink* link, unsigned flags) {
  if (!link) return -EINVAL;
  // The graph is read with the node closed again; a set-up opens it for
  // the request unless the owner holds it open.
  ox::platform::UniqueFd ownFd;
  // Uses the owner's descriptor if one is held; ownFd closes a temporary one on every return.
  int node = fd;
  if (node < 0) {
    ownFd.reset(ox::platform::Current().Open(deviceNode, O_RDWR | O_CLOEXEC));
    if (!ownFd.isValid()) return -errno;
    node = ownFd.get();
  }
  media_link_desc request{};
  request.source.entity = link->source->entity->id;
  request.source.index = static_cast<uint16_t>(link->source->index);
  request.source.flags = MEDIA_PAD_FL_SOURCE;
  request.sink.entity = link->sink->entity->id;
  request.sink.index = static_cast<uint16_t>(link->sink->index);
  request.sink.flags = MEDIA_PAD_FL_SINK;
  request.flags = flags;
  // The kernel identifies the link by entity ids and pad indexes, not by the link's own id.
  if (ox::platform::Current().Ioctl(node, MEDIA_IOC_SETUP_LINK, &request) != 0) return -errno;
  return 0;
}

int MediaDevice::disableLinks() {
  for (MediaEntity* entity : entities) {
    for (MediaPad* pad : entity->pads) {
      // Each link is visited from its source pad only, so no link is set twice.
      if (!(pad->flags & MEDIA_PAD_FL_SOURCE)) continue;
      for (MediaLink* padLink : pad->links) {
        // Immutable links are skipped. The first failure stops the walk, and links already
        // disabled stay disabled.
        if (padLink->flags & MEDIA_LNK_FL_IMMUTABLE) continue;
        const int result = padLink->setEnabled(false);
        if (result != 0) return result;
      }
    }
  }
  return 0;
}

}  // namespace libCamera
