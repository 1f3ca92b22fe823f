// The virtual media node against the media controller's contract: device
// information, the topology's two-request protocol with a moving version,
// and link set-up.
#include <gtest/gtest.h>
#include <linux/media.h>

#include <vector>

#include "support/TempDir.h"
#include "virtual/media/MediaTestBoard.h"

namespace ox::virt {
namespace {

// The topology header and the arrays its pointers aim at. After ReadTopology, each vector's size
// equals the header's count.
struct Topology {
  media_v2_topology header{};
  std::vector<media_v2_entity> entities;
  std::vector<media_v2_interface> interfaces;
  std::vector<media_v2_pad> pads;
  std::vector<media_v2_link> links;
};

// Counts first, then the arrays sized from them.
Topology ReadTopology(MediaBoard& media, int fd) {
  Topology topology;
  // The first request has null array pointers and returns only the counts and the version.
  EXPECT_EQ(media.Request(fd, MEDIA_IOC_G_TOPOLOGY, topology.header), 0);
  topology.entities.resize(topology.header.num_entities);
  topology.interfaces.resize(topology.header.num_interfaces);
  topology.pads.resize(topology.header.num_pads);
  topology.links.resize(topology.header.num_links);
  topology.header.ptr_entities = reinterpret_cast<uintptr_t>(topology.entities.data());
  topology.header.ptr_interfaces = reinterpret_cast<uintptr_t>(topology.interfaces.data());
  topology.header.ptr_pads = reinterpret_cast<uintptr_t>(topology.pads.data());
  topology.header.ptr_links = reinterpret_cast<uintptr_t>(topology.links.data());
  // The second request fills the arrays, and the header then holds the version of this second
  // answer. EXPECT rather than ASSERT lets the caller go on after a failed read.
  EXPECT_EQ(media.Request(fd, MEDIA_IOC_G_TOPOLOGY, topology.header), 0);
  return topology;
}

// Finds the data link from one pad id to another, skipping interface and ancillary links; returns
// null if there is none.
const media_v2_link* DataLink(const Topology& topology, uint32_t sourcePad, uint32_t sinkPad) {
  for (const media_v2_link& link : topology.links) {
    // The link type sits in the MEDIA_LNK_FL_LINK_TYPE bits, so it is masked out before comparing.
    if ((link.flags & MEDIA_LNK_FL_LINK_TYPE) == MEDIA_LNK_FL_DATA_LINK &&
        link.source_id == sourcePad && link.sink_id == sinkPad)
      return &link;
  }
  return nullptr;
}

TEST(MediaControllerNodeTest, DeviceInformationIsTheBoardsAndTheKernels) {
  MediaBoard media;
  const int fd = media.Open("/dev/media0");
  ASSERT_GE(fd, 0);
  media_device_info info{};
  ASSERT_EQ(media.Request(fd, MEDIA_IOC_DEVICE_INFO, info), 0);
  EXPECT_STREQ(info.driver, "test-md");
  EXPECT_STREQ(info.model, "Test Media Device");
  EXPECT_STREQ(info.bus_info, "platform:test-md");
  // kernel-release 6.6.23 packs as (6 << 16) | (6 << 8) | 23 = 393216 + 1536 + 23 = 394775.
  EXPECT_EQ(info.media_version, (6u << 16) | (6u << 8) | 23u);
  EXPECT_EQ(info.driver_version, info.media_version);
  // An ioctl of another size is another request.
  char shorter[sizeof info - 4];
  // _IOWR puts the argument size into the request number, so the same type and number with an
  // argument 4 bytes short is an unknown request. Board().Ioctl is called directly to see the -1
  // and errno.
  EXPECT_EQ(media.Board().Ioctl(fd, _IOWR('|', 0x00, char[sizeof shorter]), shorter), -1);
  EXPECT_EQ(errno, ENOTTY);
}

TEST(MediaControllerNodeTest, TopologyIsReadInTwoRequestsUntilTheVersionHolds) {
  MediaBoard media;
  const int fd = media.Open("/dev/media0");
  ASSERT_GE(fd, 0);
  // The board moves the version twice: a client reads again until two
  // requests agree.
  std::vector<uint64_t> versions;
  Topology topology;
  // Four reads of two requests each; the board's topology-changes: 2 must show up as versions 1,
  // 2, 2, 2.
  for (int attempt = 0; attempt < 4; ++attempt) {
    topology = ReadTopology(media, fd);
    versions.push_back(topology.header.topology_version);
  }
  EXPECT_EQ(versions, (std::vector<uint64_t>{1, 2, 2, 2}));
  // The four entities are sensor, bridge, capture and lens, with 1 + 3 + 1 + 0 = 5 pads.
  ASSERT_EQ(topology.entities.size(), 4u);
  EXPECT_STREQ(topology.entities[0].name, "sensor 1-0010");
  EXPECT_EQ(topology.entities[0].function, uint32_t{MEDIA_ENT_F_CAM_SENSOR});
  EXPECT_EQ(topology.pads.size(), 5u);
  EXPECT_EQ(topology.interfaces.size(), 4u);  // three sub-devices and a video node
  // Three data links, four interface links and one ancillary link.
  EXPECT_EQ(topology.links.size(), 3u + 4u + 1u);

  // Every pad belongs to an entity; every link joins objects that exist.
  std::set<uint32_t> ids;
  // Only entity ids are collected at first, so each pad is checked against entities alone.
  for (const auto& entity : topology.entities) ids.insert(entity.id);
  for (const auto& pad : topology.pads) {
    EXPECT_TRUE(ids.count(pad.entity_id));
    // Every pad id must carry 1 in its top byte.
    EXPECT_EQ(pad.id >> 24, 1u);
  }
  // Interfaces and pads are added next, so each link end is checked against entities, interfaces
  // and pads together.
  for (const auto& interface : topology.interfaces) ids.insert(interface.id);
  for (const auto& pad : topology.pads) ids.insert(pad.id);
  for (const auto& link : topology.links) {
    EXPECT_TRUE(ids.count(link.source_id) && ids.count(link.sink_id)) << link.id;
  }
  const auto video =
      std::find_if(topology.interfaces.begin(), topology.interfaces.end(),
                   [](const auto& i) { return i.intf_type == MEDIA_INTF_T_V4L_VIDEO; });
  ASSERT_NE(video, topology.interfaces.end());
  // The capture node's interface is video0, char device 81:0.
  EXPECT_EQ(video->devnode.major, 81u);
  EXPECT_EQ(video->devnode.minor, 0u);
  const auto ancillary =
      std::count_if(topology.links.begin(), topology.links.end(), [](const auto& l) {
        return (l.flags & MEDIA_LNK_FL_LINK_TYPE) == MEDIA_LNK_FL_ANCILLARY_LINK;
      });
  // The only ancillary link is the sensor-to-lens link.
  EXPECT_EQ(ancillary, 1);
}

TEST(MediaControllerNodeTest, AnArrayTooSmallFailsWithoutTouchingTheCounts) {
  MediaBoard media;
  const int fd = media.Open("/dev/media0");
  std::vector<media_v2_entity> entities(1);
  media_v2_topology topology{};
  // One slot, while the board has four entities.
  topology.num_entities = 1;
  topology.ptr_entities = reinterpret_cast<uintptr_t>(entities.data());
  EXPECT_EQ(media.Request(fd, MEDIA_IOC_G_TOPOLOGY, topology), ENOSPC);
  // The count stays at what the caller gave instead of being rewritten to four.
  EXPECT_EQ(topology.num_entities, 1u);
}

// One MEDIA_IOC_SETUP_LINK request and the errno it must give.
struct LinkCase {
  const char* what;
  uint32_t sourceEntity;
  uint16_t sourcePad;
  uint32_t sinkEntity;
  uint16_t sinkPad;
  uint32_t flags;
  int error;
};

// Entity ids of the test board: sensor 1, bridge 3, capture 7, lens 9.
const LinkCase kLinkCases[] = {
    {"disable a mutable link", 3, 1, 7, 0, 0, 0},
    {"enable the other path", 3, 2, 7, 0, MEDIA_LNK_FL_ENABLED, 0},
    {"disable an immutable link", 1, 0, 3, 0, MEDIA_LNK_FL_IMMUTABLE, EINVAL},
    {"drop the immutable flag", 1, 0, 3, 0, MEDIA_LNK_FL_ENABLED, EINVAL},
    {"set the immutable flag", 3, 1, 7, 0, MEDIA_LNK_FL_ENABLED | MEDIA_LNK_FL_IMMUTABLE, EINVAL},
    {"keep an immutable link", 1, 0, 3, 0, MEDIA_LNK_FL_ENABLED | MEDIA_LNK_FL_IMMUTABLE, 0},
    {"unknown entity", 42, 0, 3, 0, MEDIA_LNK_FL_ENABLED, EINVAL},
    {"pad out of range", 3, 3, 7, 0, MEDIA_LNK_FL_ENABLED, EINVAL},
    {"no such link", 3, 1, 3, 0, MEDIA_LNK_FL_ENABLED, EINVAL},
    {"an ancillary link is no data link", 1, 0, 9, 0, MEDIA_LNK_FL_ENABLED, EINVAL},
};

TEST(MediaControllerNodeTest, LinkSetUpFollowsTheCore) {
  for (const LinkCase& test : kLinkCases) {
    // A new board for each case, so an earlier change cannot affect the next.
    MediaBoard media;
    const int fd = media.Open("/dev/media0");
    media_link_desc link{};
    // Each pad descriptor gives the entity id, the pad index, the pad's direction flag and zeroed
    // reserved words.
    link.source = {test.sourceEntity, test.sourcePad, MEDIA_PAD_FL_SOURCE, {}};
    link.sink = {test.sinkEntity, test.sinkPad, MEDIA_PAD_FL_SINK, {}};
    link.flags = test.flags;
    EXPECT_EQ(media.Request(fd, MEDIA_IOC_SETUP_LINK, link), test.error) << test.what;
    // Refused requests are checked only for their errno.
    if (test.error != 0) continue;
    const Topology topology = ReadTopology(media, fd);
    // Turns an entity id and pad index into that pad's object id, or 0 when no pad matches.
    const auto padId = [&](uint32_t entity, uint32_t index) {
      for (const auto& pad : topology.pads) {
        if (pad.entity_id == entity && pad.index == index) return pad.id;
      }
      return 0u;
    };
    const media_v2_link* changed = DataLink(topology, padId(test.sourceEntity, test.sourcePad),
                                            padId(test.sinkEntity, test.sinkPad));
    ASSERT_NE(changed, nullptr) << test.what;
    // The stored flags must equal exactly what was asked for, the immutable bit included.
    EXPECT_EQ(changed->flags, test.flags) << test.what;
  }
}

TEST(MediaControllerNodeTest, LinkFlagsAreKeptInTheStateFolder) {
  // Both boards share this folder; the first is destroyed at the end of the inner block, before
  // the second loads.
  TempDir state;
  {
    MediaBoard media(kMediaTestBoard, state.Path());
    const int fd = media.Open("/dev/media0");
    media_link_desc link{};
    link.source = {3, 1, MEDIA_PAD_FL_SOURCE, {}};
    link.sink = {7, 0, MEDIA_PAD_FL_SINK, {}};
    // link.flags is zero from value-initialisation, so this disables the bridge:1 to capture link.
    ASSERT_EQ(media.Request(fd, MEDIA_IOC_SETUP_LINK, link), 0);
  }
  MediaBoard next(kMediaTestBoard, state.Path());
  const int fd = next.Open("/dev/media0");
  const Topology topology = ReadTopology(next, fd);
  const auto disabled =
      std::count_if(topology.links.begin(), topology.links.end(), [](const auto& l) {
        // flags == 0 keeps only the data links that are neither enabled nor immutable.
        return (l.flags & MEDIA_LNK_FL_LINK_TYPE) == MEDIA_LNK_FL_DATA_LINK && l.flags == 0;
      });
  EXPECT_EQ(disabled, 2);  // the one set up by the first process, and bridge:2 -> capture
}

// An entity can have an interface of another kind (no node of its own),
// or none at all.
TEST(MediaControllerNodeTest, InterfacesOfOtherKindsHaveNoNode) {
  // 'touch' has a numeric interface type and no device node; 'bare' has no interface, so one
  // interface and one interface link result.
  MediaBoard media(R"(
media-devices:
  - driver: d
    model: m
    entities:
      - {name: touch, interface: 0x205}
      - {name: bare, interface: none}
)");
  const int fd = media.Open("/dev/media0");
  ASSERT_GE(fd, 0);
  const Topology topology = ReadTopology(media, fd);
  ASSERT_EQ(topology.interfaces.size(), 1u);
  EXPECT_EQ(topology.interfaces[0].intf_type, 0x205u);
  // Major 0 means no char device stands behind the interface.
  EXPECT_EQ(topology.interfaces[0].devnode.major, 0u);
  ASSERT_EQ(topology.links.size(), 1u);
  EXPECT_EQ(topology.links[0].sink_id, topology.entities[0].id);
  // Neither entity creates a video4linux node.
  EXPECT_EQ(media.Board().ListDirectory("/sys/class/video4linux"), std::vector<std::string>{});
}

TEST(MediaControllerNodeTest, NodesHaveTheirSysfsNames) {
  MediaBoard media;
  // Sub-devices are numbered in entity order, skipping capture, which becomes video0: sensor 0,
  // bridge 1, lens 2.
  const std::pair<const char*, const char*> names[] = {
      {"/sys/class/video4linux/v4l-subdev0/name", "sensor 1-0010\n"},
      {"/sys/class/video4linux/v4l-subdev1/name", "bridge\n"},
      {"/sys/class/video4linux/video0/name", "capture\n"},
      {"/sys/class/video4linux/v4l-subdev2/name", "lens\n"},
      {"/sys/bus/media/devices/media0/model", "Test Media Device\n"}};
  for (const auto& [path, name] : names) EXPECT_EQ(media.Board().ReadFile(path), name) << path;
  const auto status = media.Board().Stat("/dev/v4l-subdev1");
  EXPECT_EQ(status.type, platform::PathType::CharDevice);
  // The bridge's name is reached again through its char device's minor under /sys/dev/char.
  EXPECT_EQ(media.Board().ReadFile("/sys/dev/char/81:" + std::to_string(status.minor) + "/name"),
            "bridge\n");
}

}  // namespace
}  // namespace ox::virt
