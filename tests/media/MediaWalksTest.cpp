// The walks from a capture node up to its sensor, and the sub-device
// formats and routes they use, on virtual boards.
#include <gtest/gtest.h>
#include <orvanesdk/OxMedia.h>

#include <cerrno>
#include <cstdlib>

#include "media/MediaBoards.h"
#include "support/ForwardingPlatform.h"

namespace {

using libCamera::MediaDevice;
using libCamera::MediaEntity;

// Each test installs the kCameraGraph board and populates a MediaDevice on /dev/media0; the
// helpers look up entities and read active pad formats by name.
class MediaWalksTest : public testing::Test {
 protected:
  void SetUp() override {
    ox::platform::Install(MediaBoard(kCameraGraph));
    // Name lookups in the tests below depend on this populate call succeeding.
    ASSERT_EQ(media.populate(), 0);
  }

  // EXPECT rather than ASSERT, so an unknown name records a failure that names the entity, and the
  // test goes on.
  MediaEntity* Entity(const std::string& name) {
    MediaEntity* entity = media.getEntityByName(name);
    EXPECT_NE(entity, nullptr) << name;
    return entity;
  }
  // The walks return an int entity id, with -1 for not found, so ids are compared as int.
  int Id(const std::string& name) { return static_cast<int>(Entity(name)->id); }

  v4l2_mbus_framefmt Format(const std::string& name, unsigned pad, unsigned stream = 0) {
    // Zero-initialised, so a failed read shows zeros as well as failing the EXPECT.
    v4l2_mbus_framefmt format{};
    EXPECT_EQ(media.getPadFormat(Entity(name), &format, pad, stream, V4L2_SUBDEV_FORMAT_ACTIVE), 0);
    return format;
  }

  // Built with the fixture, before SetUp installs the board.
  MediaDevice media{"/dev/media0"};
};

// One walk matches entity names going upstream; the other follows routes. A pattern that matches
// nothing, or a null start, gives -1 from either walk.
TEST_F(MediaWalksTest, EveryWalkFindsTheSensorUpstreamOfTheCaptureNode) {
  MediaEntity* capture = Entity("mxc_isi.0.capture");
  EXPECT_EQ(media.getSensorEntityIdxByEntity("zeps", capture), Id("zeps 3-0010"));
  EXPECT_EQ(media.getSendorEntityIdByRoute("^zeps [0-9]+-", capture), Id("zeps 3-0010"));
  // The receiver itself, found on the way up.
  EXPECT_EQ(media.getSendorEntityIdByRoute("csidev", capture), Id("csidev-32e40000.csi"));
  EXPECT_EQ(media.getSensorEntityIdxByEntity("no such entity", capture), -1);
  EXPECT_EQ(media.getSensorEntityIdxByEntity("zeps", nullptr), -1);
  EXPECT_EQ(media.getSendorEntityIdByRoute("zeps", nullptr), -1);
}

// The pad walk from this capture node still reaches zeps 4-0010, while the route walk returns -1.
// The format walk fails as well, so setting formats needs a route at each hop.
TEST_F(MediaWalksTest, BridgeWithoutRoutingStopsOnlyTheRouteWalks) {
  MediaEntity* capture = Entity("mxc_isi.1.capture");
  EXPECT_EQ(media.getSensorEntityIdxByEntity("zeps", capture), Id("zeps 4-0010"));
  EXPECT_EQ(media.getSendorEntityIdByRoute("zeps", capture), -1);
  const OxFormat format{0, 1280, 720, 30, OX_IMAGE_FORMAT_UYVY};
  EXPECT_EQ(media.setFormatbyEntityID("zeps", capture, format), -1);
}

// A start whose name matches is not enough: lens returns -1, but zeps 3-0010 returns its own id.
TEST_F(MediaWalksTest, WalkOneNeedsPadsEvenWhereTheNameMatches) {
  EXPECT_EQ(media.getSensorEntityIdxByEntity("lens", Entity("lens")), -1);
  EXPECT_EQ(media.getSensorEntityIdxByEntity("zeps", Entity("zeps 3-0010")), Id("zeps 3-0010"));
}

// The names are regular expressions; "zeps[" and "(zeps" do not compile, and each call returns -1
// rather than letting an exception out.
TEST_F(MediaWalksTest, PatternThatIsNoRegularExpressionFindsNothing) {
  MediaEntity* capture = Entity("mxc_isi.0.capture");
  EXPECT_EQ(media.getSensorEntityIdxByEntity("zeps[", capture), -1);
  EXPECT_EQ(media.getSendorEntityIdByRoute("(zeps", capture), -1);
}

TEST_F(MediaWalksTest, FormatWalkSetsEveryHopAndTheSensor) {
  const OxFormat format{0, 1280, 720, 30, OX_IMAGE_FORMAT_YUY2};
  ASSERT_EQ(media.setFormatbyEntityID("zeps", Entity("mxc_isi.0.capture"), format), 0);
  // The sensor's pad, both csidev pads and crossbar pads 0 and 2 all get the requested size and
  // bus code.
  for (const auto& [name, pad] :
       {std::make_pair("zeps 3-0010", 0u), std::make_pair("csidev-32e40000.csi", 0u),
        std::make_pair("csidev-32e40000.csi", 1u), std::make_pair("crossbar", 0u),
        std::make_pair("crossbar", 2u)}) {
    const v4l2_mbus_framefmt set = Format(name, pad);
    EXPECT_EQ(set.width, 1280u) << name << ":" << pad;
    EXPECT_EQ(set.height, 720u) << name << ":" << pad;
    EXPECT_EQ(set.code, 0x2008u) << name << ":" << pad;  // YUYV8_2X8
  }
  // The crossbar's other route was not followed.
  EXPECT_NE(Format("crossbar", 1).width, 1280u);
}

TEST_F(MediaWalksTest, RoutingTableIsTheCallersToFree) {
  v4l2_subdev_route* routes = nullptr;
  unsigned count = 0;
  // The call allocates the table; the caller frees it with std::free.
  ASSERT_EQ(media.v4l2_subdev_get_routing(Entity("crossbar"), &routes, &count), 0);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(routes[1].sink_pad, 1u);
  EXPECT_EQ(routes[1].source_pad, 2u);
  EXPECT_EQ(routes[1].source_stream, 1u);
  EXPECT_TRUE(routes[1].flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE);
  std::free(routes);

  testing::internal::CaptureStdout();
  routes = nullptr;
  // On ENOTTY the table pointer stays null and the error goes to stdout with the system's error
  // text.
  EXPECT_EQ(media.v4l2_subdev_get_routing(Entity("plain bridge"), &routes, &count), -ENOTTY);
  EXPECT_EQ(routes, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VIDIOC_SUBDEV_G_ROUTING failed: Inappropriate ioctl for device\n");
}

TEST(SubdevRoutingTest, EmptyTableIsNullAndZero) {
  std::string board = kCameraGraph;
  // Replaces csidev's single route with an empty list, so the call below reads an empty routing
  // table.
  board.replace(board.find("routes: [{sink: 0/0, source: 1/0}]"),
                std::string("routes: [{sink: 0/0, source: 1/0}]").size(), "routes: []");
  ox::platform::Install(MediaBoard(board));
  MediaDevice media("/dev/media0");
  ASSERT_EQ(media.populate(), 0);
  // Non-null and nonzero on purpose: the call must overwrite both with null and 0 rather than
  // leave them as they were.
  v4l2_subdev_route* routes = reinterpret_cast<v4l2_subdev_route*>(1);
  unsigned count = 7;
  EXPECT_EQ(
      media.v4l2_subdev_get_routing(media.getEntityByName("csidev-32e40000.csi"), &routes, &count),
      0);
  EXPECT_EQ(routes, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(MediaWalksTest, EntityWithoutDeviceNode) {
  MediaEntity* lens = Entity("lens");
  v4l2_mbus_framefmt format{};
  testing::internal::CaptureStdout();
  // With no device node, the name printed is empty and the open fails with ENODEV, which is
  // returned negated.
  EXPECT_EQ(media.v4l2_subdev_get_format(lens, &format, 0, 0, V4L2_SUBDEV_FORMAT_ACTIVE), -ENODEV);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "deviceNode: \nopen failed: No such device\n");
  // The set call on the same entity returns a plain -1 rather than a negated errno.
  EXPECT_EQ(media.v4l2_subdev_set_format(lens, OxFormat{0, 640, 480, 30, 1}, 0, 0,
                                         V4L2_SUBDEV_FORMAT_ACTIVE),
            -1);
  v4l2_subdev_route* routes = nullptr;
  unsigned count = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(media.v4l2_subdev_get_routing(lens, &routes, &count), -ENODEV);
  // The routing read prints only the open failure, without a device node line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open failed: No such device\n");
}

TEST_F(MediaWalksTest, GetFormatSaysWhichNodeItReads) {
  v4l2_mbus_framefmt format{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(
      media.v4l2_subdev_get_format(Entity("crossbar"), &format, 2, 0, V4L2_SUBDEV_FORMAT_ACTIVE),
      0);
  // The read prints the name of the sub-device node it opens.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "deviceNode: v4l-subdev2\n");
}

TEST_F(MediaWalksTest, StreamsAndTryFormatsAreKeptApart) {
  MediaEntity* crossbar = Entity("crossbar");
  // The crossbar's second route leaves through stream 1 of pad 2; no route
  // uses stream 5.
  v4l2_mbus_framefmt format{};
  // Pad 2 has an active route on stream 1, so reading it succeeds; stream 5 has no route and the
  // read returns a negative value.
  EXPECT_EQ(media.getPadFormat(crossbar, &format, 2, 1, V4L2_SUBDEV_FORMAT_ACTIVE), 0);
  EXPECT_LT(media.getPadFormat(crossbar, &format, 2, 5, V4L2_SUBDEV_FORMAT_ACTIVE), 0);

  const OxFormat active{0, 320, 240, 30, OX_IMAGE_FORMAT_UYVY};
  ASSERT_EQ(media.v4l2_subdev_set_format(crossbar, active, 1, 0, V4L2_SUBDEV_FORMAT_ACTIVE), 0);
  EXPECT_EQ(Format("crossbar", 1).width, 320u);
  EXPECT_EQ(Format("crossbar", 1).code, 0x200Fu);  // UYVY8_1X16
  // A TRY format lives with the open file, as on the kernel: the active one
  // stays.
  const OxFormat tried{0, 640, 480, 30, OX_IMAGE_FORMAT_UYVY};
  // After the TRY set of 640 wide, the active read still shows 320.
  ASSERT_EQ(media.v4l2_subdev_set_format(crossbar, tried, 1, 0, V4L2_SUBDEV_FORMAT_TRY), 0);
  EXPECT_EQ(Format("crossbar", 1).width, 320u);
}

// The board, recording the last pad format set on it.
class RecordedFormats : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  // Records the argument before forwarding, so last holds the request as it was sent, whatever the
  // board answers.
  int Ioctl(int fd, unsigned long request, void* argument) override {
    if (request == VIDIOC_SUBDEV_S_FMT) last = *static_cast<v4l2_subdev_format*>(argument);
    return ForwardingPlatform::Ioctl(fd, request, argument);
  }
  v4l2_subdev_format last{};
};

TEST(SubdevFormatTest, ImageFormatsBecomeBusCodes) {
  // A reference is kept before ownership moves to Install, so the test can read last while the
  // platform owns the object.
  auto owned = std::make_unique<RecordedFormats>(MediaBoard(kCameraGraph));
  RecordedFormats& platform = *owned;
  ox::platform::Install(std::move(owned));
  MediaDevice media("/dev/media0");
  ASSERT_EQ(media.populate(), 0);
  MediaEntity* sensor = media.getEntityByName("zeps 3-0010");
  for (const auto& [imageFormat, code] :
       {std::make_pair(1, 0x2008u), std::make_pair(2, 0x200Fu), std::make_pair(3, 0x3231564Eu),
        std::make_pair(4, 0x4001u), std::make_pair(9, 0x0001u)}) {
    // Stdout is captured around each call, so each format is checked only against its own message.
    testing::internal::CaptureStdout();
    media.v4l2_subdev_set_format(sensor, OxFormat{0, 640, 480, 30, imageFormat}, 0, 0,
                                 V4L2_SUBDEV_FORMAT_ACTIVE);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(platform.last.format.code, code) << imageFormat;
    EXPECT_EQ(platform.last.format.field, static_cast<uint32_t>(V4L2_FIELD_NONE));
    EXPECT_EQ(said, imageFormat == 9 ? "Invalid format\n" : "") << imageFormat;
  }
}

}  // namespace
