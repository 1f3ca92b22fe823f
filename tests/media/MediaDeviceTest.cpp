// Reading a media graph, finding things in it and setting links up, on
// virtual boards.
#include <gtest/gtest.h>
#include <orvanesdk/OxMedia.h>

#include <cerrno>
#include <functional>
#include <ostream>

#include "media/MediaBoards.h"
#include "support/ForwardingPlatform.h"

namespace {

using libCamera::MediaDevice;
using libCamera::MediaEntity;
using Type = libCamera::MediaEntity::Type;

// Each test starts from a freshly installed kCameraGraph board and a MediaDevice on /dev/media0,
// the node of the board's media device 0; TearDown releases the node in case a test left it
// acquired.
class MediaDeviceTest : public testing::Test {
 protected:
  void SetUp() override { ox::platform::Install(MediaBoard(kCameraGraph)); }
  void TearDown() override { media.release(); }

  // Looks an entity up by name and records a failure naming it when none is found.
  MediaEntity& Entity(const std::string& name) {
    MediaEntity* entity = media.getEntityByName(name);
    EXPECT_NE(entity, nullptr) << name;
    return *entity;
  }

  MediaDevice media{"/dev/media0"};
};

TEST_F(MediaDeviceTest, ReadsTheWholeGraph) {
  ASSERT_EQ(media.populate(), 0);
  EXPECT_TRUE(media.valid);
  EXPECT_EQ(media.driver, "mxc-isi");
  EXPECT_EQ(media.model, "FSL Capture Media Device");
  // populate opens the node for its own reads and closes it again before returning.
  EXPECT_EQ(media.fd, -1);  // closed again
  // Every entity of the graph is kept, audio included, although its interface kind is not handled.
  ASSERT_EQ(media.entities.size(), 9u);

  MediaEntity& sensor = Entity("zeps 3-0010");
  EXPECT_EQ(sensor.type, Type::V4L2Subdevice);
  // Node names follow the node numbers: subdevice node 0 gives v4l-subdev0, while the capture's
  // video interface node 0 gives video0.
  EXPECT_EQ(sensor.deviceNode, "v4l-subdev0");
  EXPECT_EQ(sensor.function, static_cast<uint32_t>(MEDIA_ENT_F_CAM_SENSOR));
  ASSERT_EQ(sensor.pads.size(), 1u);
  EXPECT_EQ(sensor.pads[0]->flags, static_cast<uint32_t>(MEDIA_PAD_FL_SOURCE));
  // The sensor's ancillary link shows up as the lens in ancillaryEntities, not as a link on a pad.
  ASSERT_EQ(sensor.ancillaryEntities.size(), 1u);
  EXPECT_EQ(sensor.ancillaryEntities[0]->name, "lens");

  MediaEntity& capture = Entity("mxc_isi.0.capture");
  EXPECT_EQ(capture.type, Type::V4L2VideoDevice);
  EXPECT_EQ(capture.deviceNode, "video0");
  // The capture's character-device numbers find the same entity again, as does its id.
  EXPECT_NE(capture.major, 0u);
  EXPECT_EQ(media.getEntityByVideoNode(capture.major, capture.minor), &capture);
  EXPECT_EQ(media.getEntityById(capture.id), &capture);

  // An entity with interface none has no node and type MediaEntity; interface kind 769 maps to
  // Invalid, which prints as "Invalid".
  EXPECT_EQ(Entity("lens").type, Type::MediaEntity);
  EXPECT_EQ(Entity("lens").deviceNode, "");
  EXPECT_EQ(Entity("audio").type, Type::Invalid);
  EXPECT_EQ(Entity("audio").deviceNode, "");
  EXPECT_EQ(libCamera::mediaEntityTypeToString(Entity("audio").type), "Invalid");

  // Each data link hangs at both of its pads.
  libCamera::MediaLink* link = media.link("plain bridge", 1, "crossbar", 1);
  // That YAML link carries no enabled key, so the enabled bit is clear.
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->flags & MEDIA_LNK_FL_ENABLED, 0u);
  // Crossbar pad 1 holds just this one link, seen from its sink side.
  EXPECT_EQ(Entity("crossbar").getPadByIndex(1)->links, std::vector<libCamera::MediaLink*>{link});
  // link() matches source, then sink: the reversed pair, an unknown entity, or pad 7, which plain
  // bridge with its two pads lacks, each give nullptr.
  EXPECT_EQ(media.link("crossbar", 1, "plain bridge", 1), nullptr);
  EXPECT_EQ(media.link("no such entity", 0, "crossbar", 1), nullptr);
  EXPECT_EQ(media.link(&Entity("plain bridge"), 7, &Entity("crossbar"), 1), nullptr);
}

TEST_F(MediaDeviceTest, NodeReachedThroughALinkGoesByTheLinksTarget) {
  // The board is rebuilt with the sensor's node moved under /dev/v4l/by-name, keeping its device
  // numbers and backing device, plus a symbolic link /dev/zeps-sensor with a relative target.
  auto board = MediaBoard(kCameraGraph);
  const auto status = board->Stat("/dev/v4l-subdev0");
  auto device = board->DeviceAt("/dev/v4l-subdev0");
  ASSERT_EQ(board->RemovePath("/dev/v4l-subdev0"), 0);
  ASSERT_EQ(board->AddDirectory("/dev/v4l/by-name"), 0);
  ASSERT_EQ(board->AddCharDevice("/dev/v4l/by-name/sensor", status.major, status.minor, device), 0);
  ASSERT_EQ(board->AddLink("/dev/zeps-sensor", "v4l/by-name/sensor"), 0);
  ox::platform::Install(std::move(board));

  ASSERT_EQ(media.populate(), 0);
  MediaEntity& sensor = Entity("zeps 3-0010");
  // The entity records the node as the link's target relative to /dev, not as the link's own name.
  EXPECT_EQ(sensor.deviceNode, "v4l/by-name/sensor");
  v4l2_mbus_framefmt format{};
  // Reading the active pad format opens that node, so the recorded path must lead to the device.
  EXPECT_EQ(media.getPadFormat(&sensor, &format, 0, 0, V4L2_SUBDEV_FORMAT_ACTIVE), 0);
}

TEST_F(MediaDeviceTest, NodeThatCannotBeOpenedOrIsHeld) {
  // acquire holds the node, and a second acquire fails while it is held.
  EXPECT_TRUE(media.acquire());
  EXPECT_FALSE(media.acquire());
  EXPECT_EQ(media.populate(), -EBUSY);  // this object holds the node
  // A populate refused this way leaves no entities behind, and release then frees the node.
  EXPECT_TRUE(media.entities.empty());
  EXPECT_EQ(media.release(), 0);

  auto board = MediaBoard(kCameraGraph);
  // On the new board opening /dev/media0 fails with EACCES; populate returns it negated and leaves
  // the device invalid and closed.
  ASSERT_EQ(board->DenyOpening("/dev/media0", EACCES), 0);
  ox::platform::Install(std::move(board));
  EXPECT_EQ(media.populate(), -EACCES);
  EXPECT_FALSE(media.valid);
  EXPECT_EQ(media.fd, -1);
}

TEST_F(MediaDeviceTest, LockNeedsTheNodeOpen) {
  // lock fails until acquire has opened the node.
  EXPECT_FALSE(media.lock());
  ASSERT_TRUE(media.acquire());
  EXPECT_TRUE(media.lock());
  EXPECT_EQ(media.unlock(), 0);
}

TEST_F(MediaDeviceTest, VideoNodesByPath) {
  ASSERT_EQ(media.populate(), 0);
  // The subdevice path and the missing node yield no entry; the result is keyed by the path as
  // given, whatever order the paths came in.
  const auto found = media.getEntityByVideoNodes(
      {"/dev/video1", "/dev/video0", "/dev/v4l-subdev0", "/dev/no-such-node"});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found.at("/dev/video0")->name, "mxc_isi.0.capture");
  EXPECT_EQ(found.at("/dev/video1")->name, "mxc_isi.1.capture");
}

TEST_F(MediaDeviceTest, DeviceNodeIsTakenOnlyWhenItOpens) {
  ASSERT_EQ(media.populate(), 0);
  MediaEntity& lens = Entity("lens");
  // A missing node gives -ENOENT and a path outside /dev gives -EINVAL; neither failure changes
  // deviceNode.
  EXPECT_EQ(lens.setDeviceNode("/dev/no-such-node"), -ENOENT);
  EXPECT_EQ(lens.setDeviceNode("/tmp/elsewhere"), -EINVAL);
  EXPECT_EQ(lens.deviceNode, "");
  // The existing /dev/v4l-subdev4 is accepted and stored relative to /dev.
  EXPECT_EQ(lens.setDeviceNode("/dev/v4l-subdev4"), 0);
  EXPECT_EQ(lens.deviceNode, "v4l-subdev4");
}

// The graph after populating it again: what the device itself holds.
uint32_t FlagsOnTheDevice(const std::string& source, unsigned sourcePad, const std::string& sink,
                          unsigned sinkPad) {
  // A separate MediaDevice populates from the board again, so the flags come from the device, not
  // from the model under test; a missing link records a failure and reads as 0.
  MediaDevice fresh("/dev/media0");
  EXPECT_EQ(fresh.populate(), 0);
  libCamera::MediaLink* link = fresh.link(source, sourcePad, sink, sinkPad);
  EXPECT_NE(link, nullptr);
  return link ? link->flags : 0;
}

TEST_F(MediaDeviceTest, LinksAreSetUpOnTheDevice) {
  ASSERT_EQ(media.populate(), 0);
  libCamera::MediaLink* link = media.link("plain bridge", 1, "crossbar", 1);
  // setEnabled changes both the model's flags and the device's.
  ASSERT_EQ(link->setEnabled(true), 0);
  EXPECT_TRUE(link->flags & MEDIA_LNK_FL_ENABLED);
  EXPECT_TRUE(FlagsOnTheDevice("plain bridge", 1, "crossbar", 1) & MEDIA_LNK_FL_ENABLED);

  // An immutable link keeps its flags, on the device and in the model.
  libCamera::MediaLink* immutable = media.link("zeps 3-0010", 0, "csidev-32e40000.csi", 0);
  // Disabling the immutable sensor link fails with a negative result and leaves the enabled bit
  // set on both sides.
  EXPECT_LT(immutable->setEnabled(false), 0);
  EXPECT_TRUE(immutable->flags & MEDIA_LNK_FL_ENABLED);
  EXPECT_TRUE(FlagsOnTheDevice("zeps 3-0010", 0, "csidev-32e40000.csi", 0) & MEDIA_LNK_FL_ENABLED);
  // setupLink refuses a null link with -EINVAL.
  EXPECT_EQ(media.setupLink(nullptr, 0), -EINVAL);
}

TEST_F(MediaDeviceTest, DisableLinksLeavesOnlyImmutableLinksEnabled) {
  ASSERT_EQ(media.populate(), 0);
  // disableLinks returns 0 after clearing the enabled bit of the mutable data links.
  ASSERT_EQ(media.disableLinks(), 0);
  for (const auto& [source, sink] : {std::make_pair("csidev-32e40000.csi", "crossbar"),
                                     std::make_pair("crossbar", "mxc_isi.0.capture"),
                                     std::make_pair("zeps 4-0010", "plain bridge")}) {
    // pads.back() is each of these entities' source pad, and its first link is the one named:
    // csidev to crossbar, crossbar to capture 0, zeps 4 to plain bridge.
    libCamera::MediaLink* link = media.getEntityByName(source)->pads.back()->links.front();
    EXPECT_EQ(link->flags & MEDIA_LNK_FL_ENABLED, 0u) << source << " -> " << sink;
  }
  EXPECT_EQ(FlagsOnTheDevice("crossbar", 2, "mxc_isi.0.capture", 0) & MEDIA_LNK_FL_ENABLED, 0u);
  // The sensor-to-CSI link is immutable, so it stays enabled on the device.
  EXPECT_TRUE(FlagsOnTheDevice("zeps 3-0010", 0, "csidev-32e40000.csi", 0) & MEDIA_LNK_FL_ENABLED);
}

// The board, with each topology answer that carries arrays edited first.
class EditedTopology : public ForwardingPlatform {
 public:
  using Edit = std::function<void(media_v2_topology&)>;
  EditedTopology(std::unique_ptr<ox::platform::Platform> inner, Edit edit)
      : ForwardingPlatform(std::move(inner)), edit(std::move(edit)) {}

  // Counts every topology request, including those that ask only for counts with null array
  // pointers, but edits only successful answers that carry arrays.
  int Ioctl(int fd, unsigned long request, void* argument) override {
    const int result = ForwardingPlatform::Ioctl(fd, request, argument);
    if (request == MEDIA_IOC_G_TOPOLOGY) {
      ++topologyRequests;
      auto& topology = *static_cast<media_v2_topology*>(argument);
      if (result == 0 && topology.ptr_entities) edit(topology);
    }
    return result;
  }

  Edit edit;
  int topologyRequests = 0;
};

// Returns the installed wrapper by reference so a test can read topologyRequests after ownership
// moved; it stays valid while this platform is installed.
EditedTopology& InstallEdited(EditedTopology::Edit edit, const char* text = kCameraGraph) {
  auto owned = std::make_unique<EditedTopology>(MediaBoard(text), std::move(edit));
  EditedTopology& platform = *owned;
  ox::platform::Install(std::move(owned));
  return platform;
}

template <typename Record>
Record* Array(__u64 address) {
  // The topology's array pointers travel as 64-bit integers; this turns one into a typed pointer.
  return reinterpret_cast<Record*>(static_cast<uintptr_t>(address));
}

TEST(MediaTopologyTest, VersionThatMovesIsReadAgainUntilTwoAnswersAgree) {
  std::string board = kCameraGraph;
  // A replace of length 0 inserts the topology-changes key before the first driver line, inside
  // the media device's entry.
  board.replace(board.find("    driver:"), 0, "    topology-changes: 2\n");
  EditedTopology& platform = InstallEdited([](media_v2_topology&) {}, board.c_str());
  MediaDevice media("/dev/media0");
  EXPECT_EQ(media.populate(), 0);
  EXPECT_EQ(media.entities.size(), 9u);
  // populate still reads the whole graph, after four topology requests in all.
  EXPECT_EQ(platform.topologyRequests, 4);
}

TEST(MediaTopologyTest, GraphThatKeepsChangingFails) {
  EditedTopology& platform = InstallEdited(
      [moved = 0u](media_v2_topology& topology) mutable { topology.topology_version += ++moved; });
  MediaDevice media("/dev/media0");
  // populate gives up with -EINVAL, clears entities and objects, closes the node and stops within
  // 16 requests.
  EXPECT_EQ(media.populate(), -EINVAL);
  EXPECT_TRUE(media.entities.empty());
  EXPECT_TRUE(media.objects.empty());
  EXPECT_EQ(media.fd, -1);
  EXPECT_LE(platform.topologyRequests, 16);
}

struct Inconsistency {
  const char* what;
  EditedTopology::Edit edit;
  int result;
};

void PrintTo(const Inconsistency& c, std::ostream* out) {
  *out << c.what;
}

class InconsistentTopologyTest : public testing::TestWithParam<Inconsistency> {};

TEST_P(InconsistentTopologyTest, IsRefusedAndLeavesNothing) {
  InstallEdited(GetParam().edit);
  MediaDevice media("/dev/media0");
  EXPECT_EQ(media.populate(), GetParam().result);
  // A refused answer leaves no entities or objects and an invalid device; the accepted case checks
  // only the result.
  if (GetParam().result != 0) {
    EXPECT_TRUE(media.entities.empty());
    EXPECT_TRUE(media.objects.empty());
    EXPECT_FALSE(media.valid);
  }
}

// The index of the first link of `type` in the answer.
unsigned FirstLink(const media_v2_topology& topology, uint32_t type) {
  // Masking with MEDIA_LNK_FL_LINK_TYPE tells data, interface and ancillary links apart; with no
  // link of the type a failure is recorded and index 0 returned so the edit still has an index.
  const auto* links = Array<media_v2_link>(topology.ptr_links);
  for (unsigned i = 0; i < topology.num_links; ++i) {
    if ((links[i].flags & MEDIA_LNK_FL_LINK_TYPE) == type) return i;
  }
  ADD_FAILURE() << "no link of type " << type;
  return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InconsistentTopologyTest,
    testing::Values(
        Inconsistency{
            "DataLinkToUnknownPad",
            [](media_v2_topology& t) {
              // Each case breaks one cross-reference in the answer: a data link's sink set to
              // 0xffff, its source set to an entity, an ancillary sink set to a pad, a pad's owner
              // 0xffff, a repeated entity id, or a count five beyond the array.
              Array<media_v2_link>(t.ptr_links)[FirstLink(t, MEDIA_LNK_FL_DATA_LINK)].sink_id =
                  0xffff;
            },
            -EINVAL},
        Inconsistency{"DataLinkBetweenEntities",
                      [](media_v2_topology& t) {
                        auto& link =
                            Array<media_v2_link>(t.ptr_links)[FirstLink(t, MEDIA_LNK_FL_DATA_LINK)];
                        link.source_id = Array<media_v2_entity>(t.ptr_entities)[0].id;
                      },
                      -EINVAL},
        Inconsistency{
            "AncillaryLinkToAPad",
            [](media_v2_topology& t) {
              Array<media_v2_link>(t.ptr_links)[FirstLink(t, MEDIA_LNK_FL_ANCILLARY_LINK)].sink_id =
                  Array<media_v2_pad>(t.ptr_pads)[0].id;
            },
            -EINVAL},
        Inconsistency{
            "PadOfUnknownEntity",
            [](media_v2_topology& t) { Array<media_v2_pad>(t.ptr_pads)[1].entity_id = 0xffff; },
            -EINVAL},
        Inconsistency{"EntityIdTwice",
                      [](media_v2_topology& t) {
                        auto* entities = Array<media_v2_entity>(t.ptr_entities);
                        entities[1].id = entities[0].id;
                      },
                      -EINVAL},
        Inconsistency{"MoreEntitiesThanItsArrayHolds",
                      [](media_v2_topology& t) { t.num_entities += 5; }, -EINVAL},
        // An interface tied to an entity the graph does not have is left
        // alone; the entities stay without it.
        Inconsistency{
            "InterfaceLinkToUnknownEntity",
            [](media_v2_topology& t) {
              // Moving the interface link's sink to 0xffff is accepted, and populate returns 0.
              Array<media_v2_link>(t.ptr_links)[FirstLink(t, MEDIA_LNK_FL_INTERFACE_LINK)].sink_id =
                  0xffff;
            },
            0}),
    [](const testing::TestParamInfo<Inconsistency>& info) { return info.param.what; });

TEST(MediaTopologyTest, GraphThatGrowsBetweenTheRequestsIsAskedForAgain) {
  // The board answers ENOSPC once, as the kernel does when the arrays are
  // too small for a graph that grew meanwhile.
  struct GrowingOnce : EditedTopology {
    using EditedTopology::EditedTopology;
    int Ioctl(int fd, unsigned long request, void* argument) override {
      // Only the first request that carries arrays fails, the way ioctl does, with -1 and errno
      // ENOSPC; every later call goes through.
      if (request == MEDIA_IOC_G_TOPOLOGY &&
          static_cast<media_v2_topology*>(argument)->ptr_entities && !grown) {
        grown = true;
        errno = ENOSPC;
        return -1;
      }
      return EditedTopology::Ioctl(fd, request, argument);
    }
    bool grown = false;
  };
  ox::platform::Install(
      std::make_unique<GrowingOnce>(MediaBoard(kCameraGraph), [](media_v2_topology&) {}));
  MediaDevice media("/dev/media0");
  // populate asks again and gets the whole graph of nine entities.
  EXPECT_EQ(media.populate(), 0);
  EXPECT_EQ(media.entities.size(), 9u);
}

}  // namespace
