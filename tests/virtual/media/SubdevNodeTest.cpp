// The virtual sub-device nodes against the sub-device core's contract: pad
// formats in TRY and ACTIVE, enumerations, routing and its ENOSPC protocol,
// client capabilities, and ENOTTY where the driver has no routing.
#include <gtest/gtest.h>

#include <vector>

#include <filesystem>
#include <fstream>

#include "platform/SubdevApi.h"
#include "support/TempDir.h"
#include "virtual/DeviceStateStore.h"
#include "virtual/media/MediaTestBoard.h"
#include "virtual/media/SubdevNode.h"

namespace ox::virt {
namespace {

// kSensor is used as a one-pad device without routing, since pad 1 is out of range and G_ROUTING
// gives ENOTTY. kBridge is used as a routed device: sink pad 0 feeds source pads 1 and 2, and pad
// 3 is out of range.
constexpr const char* kSensor = "/dev/v4l-subdev0";
constexpr const char* kBridge = "/dev/v4l-subdev1";

// Value-initialises the struct so every field not passed (stream, field, colorspace, reserved)
// starts at 0. Get requests pass only which and pad and leave the node to fill in code and size.
uapi::SubdevFormat Format(uint32_t which, uint32_t pad, uint32_t code = 0, uint32_t width = 0,
                          uint32_t height = 0) {
  uapi::SubdevFormat format{};
  format.which = which;
  format.pad = pad;
  format.format.code = code;
  format.format.width = width;
  format.format.height = height;
  return format;
}

// Two opens of one node give two files. The TRY format belongs to each file and starts from the
// power-up 1920-wide format, while ACTIVE is one state for the whole device.
TEST(SubdevNodeTest, TryFormatsBelongToTheirFileAndLeaveTheActiveOne) {
  MediaBoard media;
  const int first = media.Open(kSensor);
  const int second = media.Open(kSensor);
  auto tried = Format(V4L2_SUBDEV_FORMAT_TRY, 0, MEDIA_BUS_FMT_UYVY8_1X16, 640, 480);
  ASSERT_EQ(media.Request(first, VIDIOC_SUBDEV_S_FMT, tried), 0);
  // S_FMT writes back the format it applied, so 640 here shows the request was taken unchanged.
  EXPECT_EQ(tried.format.width, 640u);

  auto read = Format(V4L2_SUBDEV_FORMAT_TRY, 0);
  ASSERT_EQ(media.Request(first, VIDIOC_SUBDEV_G_FMT, read), 0);
  EXPECT_EQ(read.format.width, 640u);
  // The second file never set TRY, so it reads the starting width 1920, not the 640 the first file
  // tried.
  read = Format(V4L2_SUBDEV_FORMAT_TRY, 0);
  ASSERT_EQ(media.Request(second, VIDIOC_SUBDEV_G_FMT, read), 0);
  EXPECT_EQ(read.format.width, 1920u) << "another file's TRY state";
  read = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0);
  ASSERT_EQ(media.Request(second, VIDIOC_SUBDEV_G_FMT, read), 0);
  EXPECT_EQ(read.format.width, 1920u) << "the device's ACTIVE state";

  // This checks the opposite direction from TRY: an ACTIVE set through the second file must be
  // seen through the first.
  auto set = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0, MEDIA_BUS_FMT_UYVY8_1X16, 640, 480);
  ASSERT_EQ(media.Request(second, VIDIOC_SUBDEV_S_FMT, set), 0);
  read = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0);
  ASSERT_EQ(media.Request(first, VIDIOC_SUBDEV_G_FMT, read), 0);
  EXPECT_EQ(read.format.width, 640u) << "ACTIVE is shared by every file";
}

// One TRY S_FMT request and the format the node is expected to answer with after adjusting it.
struct AdjustCase {
  const char* what;
  uint32_t code, width, height;
  uint32_t expectedCode, expectedWidth, expectedHeight;
};

TEST(SubdevNodeTest, SetFormatTakesTheNearestOffer) {
  // 1900x1000 is nearer 1920x1080 than 640x480, so it rounds to the larger offered size. An
  // unknown code falls back to UYVY8 and keeps the size. SRGGB10 offers only 1920x1080, so 640x480
  // becomes that.
  const AdjustCase cases[] = {
      {"offered", MEDIA_BUS_FMT_UYVY8_1X16, 640, 480, MEDIA_BUS_FMT_UYVY8_1X16, 640, 480},
      {"near 1080p", MEDIA_BUS_FMT_UYVY8_1X16, 1900, 1000, MEDIA_BUS_FMT_UYVY8_1X16, 1920, 1080},
      {"unknown code", MEDIA_BUS_FMT_RGB888_1X24, 640, 480, MEDIA_BUS_FMT_UYVY8_1X16, 640, 480},
      {"a code with one size", MEDIA_BUS_FMT_SRGGB10_1X10, 640, 480, MEDIA_BUS_FMT_SRGGB10_1X10,
       1920, 1080},
  };
  MediaBoard media;
  // One file serves every case. Each S_FMT replaces the previous TRY format, and each expected
  // result depends only on its own request.
  const int fd = media.Open(kSensor);
  for (const AdjustCase& test : cases) {
    auto format = Format(V4L2_SUBDEV_FORMAT_TRY, 0, test.code, test.width, test.height);
    // A field of ANY and a nonzero reserved word check that the node overwrites them: field
    // becomes NONE, colorspace SRGB, and reserved is cleared.
    format.format.field = V4L2_FIELD_ANY;
    format.format.reserved[0] = 7;
    ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_FMT, format), 0) << test.what;
    EXPECT_EQ(format.format.code, test.expectedCode) << test.what;
    EXPECT_EQ(format.format.width, test.expectedWidth) << test.what;
    EXPECT_EQ(format.format.height, test.expectedHeight) << test.what;
    EXPECT_EQ(format.format.field, uint32_t{V4L2_FIELD_NONE}) << test.what;
    EXPECT_EQ(format.format.colorspace, uint32_t{V4L2_COLORSPACE_SRGB}) << test.what;
    EXPECT_EQ(format.format.reserved[0], 0u) << test.what;
  }
}

// A request that must fail with EINVAL in G_FMT, S_FMT and ENUM_MBUS_CODE alike. The given client
// capabilities are set before it.
struct BadFormatCase {
  const char* what;
  const char* node;
  uint32_t which, pad, stream;
  uint64_t capabilities;
};

TEST(SubdevNodeTest, RequestsOutsideTheSubdeviceAreRefused) {
  // which 2 is neither TRY nor ACTIVE. The stream cases ask for STREAMS so that stream 1 is
  // honoured rather than zeroed. Pad 2 is refused because the bridge's power-up table has only the
  // route from 0 to 1.
  const BadFormatCase cases[] = {
      {"which neither TRY nor ACTIVE", kSensor, 2, 0, 0, 0},
      {"pad out of range", kSensor, V4L2_SUBDEV_FORMAT_ACTIVE, 1, 0, 0},
      {"stream on a device without streams", kSensor, V4L2_SUBDEV_FORMAT_ACTIVE, 0, 1,
       V4L2_SUBDEV_CLIENT_CAP_STREAMS},
      {"a stream no route carries", kBridge, V4L2_SUBDEV_FORMAT_ACTIVE, 0, 1,
       V4L2_SUBDEV_CLIENT_CAP_STREAMS},
      {"a pad no active route uses", kBridge, V4L2_SUBDEV_FORMAT_ACTIVE, 2, 0, 0},
  };
  for (const BadFormatCase& test : cases) {
    // A fresh board for each case, so one case's capabilities and routes do not carry into the
    // next.
    MediaBoard media;
    const int fd = media.Open(test.node);
    // Capabilities 0 leave the node zeroing the stream field, as the next test shows.
    v4l2_subdev_client_capability capability{test.capabilities};
    ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_CLIENT_CAP, capability), 0);
    auto get = Format(test.which, test.pad);
    get.stream = test.stream;
    EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_G_FMT, get), EINVAL) << test.what;
    auto set = Format(test.which, test.pad, MEDIA_BUS_FMT_UYVY8_1X16, 640, 480);
    set.stream = test.stream;
    EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_FMT, set), EINVAL) << test.what;
    uapi::SubdevMbusCodeEnum code{};
    code.which = test.which;
    code.pad = test.pad;
    code.stream = test.stream;
    EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_ENUM_MBUS_CODE, code), EINVAL) << test.what;
  }
}

// Without the STREAMS capability, a stream of 5 is not refused; it is written back as 0.
TEST(SubdevNodeTest, WithoutTheStreamsCapabilityTheStreamIsZero) {
  MediaBoard media;
  const int fd = media.Open(kSensor);
  auto get = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0);
  get.stream = 5;
  ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_G_FMT, get), 0);
  EXPECT_EQ(get.stream, 0u);
  // ~0ull asks for every bit; the node answers with only the two capabilities it grants.
  v4l2_subdev_client_capability capability{~0ull};
  ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_CLIENT_CAP, capability), 0);
  EXPECT_EQ(capability.capabilities,
            V4L2_SUBDEV_CLIENT_CAP_STREAMS | V4L2_SUBDEV_CLIENT_CAP_INTERVAL_USES_WHICH);
}

TEST(SubdevNodeTest, EnumerationsListTheOffersAndEndWithEinval) {
  MediaBoard media;
  const int fd = media.Open(kSensor);
  std::vector<uint32_t> codes;
  // Each walk stops at the first nonzero answer, so the list holds every index below the first
  // refused one.
  for (uint32_t index = 0;; ++index) {
    uapi::SubdevMbusCodeEnum code{};
    code.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    code.index = index;
    if (media.Request(fd, VIDIOC_SUBDEV_ENUM_MBUS_CODE, code) != 0) break;
    codes.push_back(code.code);
  }
  EXPECT_EQ(codes, (std::vector<uint32_t>{MEDIA_BUS_FMT_UYVY8_1X16, MEDIA_BUS_FMT_SRGGB10_1X10}));

  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  for (uint32_t index = 0;; ++index) {
    uapi::SubdevFrameSizeEnum size{};
    size.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    size.code = MEDIA_BUS_FMT_UYVY8_1X16;
    size.index = index;
    if (media.Request(fd, VIDIOC_SUBDEV_ENUM_FRAME_SIZE, size) != 0) break;
    // The sensor's sizes are discrete, so min equals max and max alone names the size.
    EXPECT_EQ(size.min_width, size.max_width);
    sizes.emplace_back(size.max_width, size.max_height);
  }
  // The list is in the node's order, largest first, not sorted.
  EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{1920, 1080}, {640, 480}}));

  std::vector<uint32_t> rates;
  for (uint32_t index = 0;; ++index) {
    uapi::SubdevFrameIntervalEnum interval{};
    interval.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    interval.code = MEDIA_BUS_FMT_UYVY8_1X16;
    interval.width = 640;
    interval.height = 480;
    interval.index = index;
    if (media.Request(fd, VIDIOC_SUBDEV_ENUM_FRAME_INTERVAL, interval) != 0) break;
    // Frames per second from the interval fraction, for example 1/30 gives 30. The integer
    // division assumes the numerator divides the denominator.
    rates.push_back(interval.interval.denominator / interval.interval.numerator);
  }
  EXPECT_EQ(rates, (std::vector<uint32_t>{30, 60}));

  // which is left at 0 here. A code the sensor does not offer, or a size it does not list for
  // UYVY8, has nothing to enumerate.
  uapi::SubdevFrameSizeEnum unknown{};
  unknown.code = MEDIA_BUS_FMT_RGB888_1X24;
  EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_ENUM_FRAME_SIZE, unknown), EINVAL);
  uapi::SubdevFrameIntervalEnum unsized{};
  unsized.code = MEDIA_BUS_FMT_UYVY8_1X16;
  unsized.width = 800;
  unsized.height = 600;
  EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_ENUM_FRAME_INTERVAL, unsized), EINVAL);

  // The bridge answers with one continuous range rather than discrete sizes: 16 to 4096 wide.
  const int bridge = media.Open(kBridge);
  uapi::SubdevFrameSizeEnum range{};
  range.code = MEDIA_BUS_FMT_SRGGB10_1X10;
  ASSERT_EQ(media.Request(bridge, VIDIOC_SUBDEV_ENUM_FRAME_SIZE, range), 0);
  EXPECT_EQ(range.min_width, 16u);
  EXPECT_EQ(range.max_width, 4096u);
}

// G_ROUTING with len_routes 0 fails with ENOSPC but still writes num_routes. The caller sizes its
// array from that and asks again.
TEST(SubdevNodeTest, RoutingAsksForRoomFirst) {
  MediaBoard media;
  const int fd = media.Open(kBridge);
  v4l2_subdev_routing routing{};
  routing.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_G_ROUTING, routing), ENOSPC);
  EXPECT_EQ(routing.num_routes, 1u);
  std::vector<v4l2_subdev_route> routes(routing.num_routes);
  routing.len_routes = routing.num_routes;
  // The routes pointer is passed as an integer, so the vector must stay alive until the request
  // returns.
  routing.routes = reinterpret_cast<uintptr_t>(routes.data());
  ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_G_ROUTING, routing), 0);
  EXPECT_EQ(routes[0].sink_pad, 0u);
  EXPECT_EQ(routes[0].source_pad, 1u);
  EXPECT_EQ(routes[0].flags, uint32_t{V4L2_SUBDEV_ROUTE_FL_ACTIVE});

  // A claimed room of 257 is refused with E2BIG, even though the table holds a single route.
  routing.len_routes = 257;
  EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_G_ROUTING, routing), E2BIG);

  // A sensor has no routing: the request is not one it knows.
  const int sensor = media.Open(kSensor);
  v4l2_subdev_routing none{};
  EXPECT_EQ(media.Request(sensor, VIDIOC_SUBDEV_G_ROUTING, none), ENOTTY);
  EXPECT_EQ(media.Request(sensor, VIDIOC_SUBDEV_S_ROUTING, none), ENOTTY);
  // QUERYCAP reports V4L2_SUBDEV_CAP_STREAMS only on the routed bridge; the sensor reports no
  // capabilities.
  v4l2_subdev_capability capability{};
  ASSERT_EQ(media.Request(sensor, VIDIOC_SUBDEV_QUERYCAP, capability), 0);
  EXPECT_EQ(capability.capabilities, 0u);
  ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_QUERYCAP, capability), 0);
  EXPECT_EQ(capability.capabilities, uint32_t{V4L2_SUBDEV_CAP_STREAMS});
}

// routes is sent with num_routes equal to its size and len_routes equal to len. error is the
// expected S_ROUTING result.
struct RoutingCase {
  const char* what;
  std::vector<v4l2_subdev_route> routes;
  uint32_t len;
  int error;
};

// An inactive route has flags 0: it stays in the table but gives its source end no format.
v4l2_subdev_route Route(uint32_t sink, uint32_t sinkStream, uint32_t source, uint32_t sourceStream,
                        bool active = true) {
  v4l2_subdev_route route{};
  route.sink_pad = sink;
  route.sink_stream = sinkStream;
  route.source_pad = source;
  route.source_stream = sourceStream;
  route.flags = active ? V4L2_SUBDEV_ROUTE_FL_ACTIVE : 0;
  return route;
}

// Sets `routes` as the ACTIVE table through `fd`; 0 or the errno.
int SetActiveRoutes(MediaBoard& media, int fd, std::vector<v4l2_subdev_route> routes) {
  // routes is taken by value, so routing.routes points into a vector that lives through the call.
  // len equals num, so room is never short.
  v4l2_subdev_routing routing{};
  routing.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  routing.num_routes = routing.len_routes = static_cast<uint32_t>(routes.size());
  routing.routes = reinterpret_cast<uintptr_t>(routes.data());
  return media.Request(fd, VIDIOC_SUBDEV_S_ROUTING, routing);
}

TEST(SubdevNodeTest, SetRoutingChecksEveryRoute) {
  // len 0 below one route is EINVAL on S_ROUTING, unlike the ENOSPC of G_ROUTING. Pad 0 is the
  // only sink, streams run 0 to 63, and an active sink stream may feed only one route, while an
  // inactive one may repeat it.
  const RoutingCase cases[] = {
      {"the other source", {Route(0, 0, 2, 0)}, 1, 0},
      {"two streams", {Route(0, 0, 1, 0), Route(0, 1, 2, 0)}, 2, 0},
      {"more routes than room", {Route(0, 0, 1, 0)}, 0, EINVAL},
      {"sink end on a source pad", {Route(1, 0, 2, 0)}, 1, EINVAL},
      {"source end on the sink pad", {Route(0, 0, 0, 1)}, 1, EINVAL},
      {"pad out of range", {Route(0, 0, 3, 0)}, 1, EINVAL},
      {"stream above 63", {Route(0, 64, 1, 0)}, 1, EINVAL},
      {"one sink stream two ways", {Route(0, 0, 1, 0), Route(0, 0, 2, 0)}, 2, EINVAL},
      {"an inactive route may repeat", {Route(0, 0, 1, 0), Route(0, 0, 2, 0, false)}, 2, 0},
  };
  for (const RoutingCase& test : cases) {
    MediaBoard media;
    const int fd = media.Open(kBridge);
    // A non-const copy, because routing.routes needs a pointer it can hand over.
    std::vector<v4l2_subdev_route> routes = test.routes;
    v4l2_subdev_routing routing{};
    routing.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    routing.num_routes = static_cast<uint32_t>(routes.size());
    routing.len_routes = test.len;
    routing.routes = reinterpret_cast<uintptr_t>(routes.data());
    ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_ROUTING, routing), test.error) << test.what;
    // A refused table leaves nothing further to check.
    if (test.error != 0) continue;
    // The new routes carry formats; the old ends are gone.
    v4l2_subdev_client_capability streams{V4L2_SUBDEV_CLIENT_CAP_STREAMS};
    // STREAMS is needed so G_FMT honours source_stream instead of forcing stream 0.
    ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_CLIENT_CAP, streams), 0);
    for (const v4l2_subdev_route& route : test.routes) {
      auto format = Format(V4L2_SUBDEV_FORMAT_ACTIVE, route.source_pad);
      format.stream = route.source_stream;
      // An active route's source end has a format. The inactive repeat leaves its pad and stream
      // without one, so G_FMT is EINVAL there.
      const int expected = (route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE) ? 0 : EINVAL;
      EXPECT_EQ(media.Request(fd, VIDIOC_SUBDEV_G_FMT, format), expected) << test.what;
    }
  }
}

// With the power-up route from 0 to 1, S_FMT on source pad 1 ignores the requested UYVY8 640x480
// and returns the sink's SRGGB10 1280x720.
TEST(SubdevNodeTest, ASinkFormatFlowsThroughItsRoute) {
  MediaBoard media;
  const int fd = media.Open(kBridge);
  auto sink = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0, MEDIA_BUS_FMT_SRGGB10_1X10, 1280, 720);
  ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_FMT, sink), 0);
  // The source end cannot be set on its own; it reads what the route brings.
  auto source = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 1, MEDIA_BUS_FMT_UYVY8_1X16, 640, 480);
  ASSERT_EQ(media.Request(fd, VIDIOC_SUBDEV_S_FMT, source), 0);
  EXPECT_EQ(source.format.code, uint32_t{MEDIA_BUS_FMT_SRGGB10_1X10});
  EXPECT_EQ(source.format.width, 1280u);
  EXPECT_EQ(source.format.height, 720u);
}

// What one process sets in ACTIVE, the next finds; TRY stays with its file.
// A kept state that does not fit the sub-device is reported and the
// device starts from its power-up state.
TEST(SubdevNodeTest, TheActiveStateIsKeptInTheStateFolder) {
  // One state folder shared by the boards below. Each scope destroys its board before the next one
  // loads.
  TempDir state;
  {
    MediaBoard media(kMediaTestBoard, state.Path());
    const int sensor = media.Open(kSensor);
    auto active = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0, MEDIA_BUS_FMT_UYVY8_1X16, 640, 480);
    ASSERT_EQ(media.Request(sensor, VIDIOC_SUBDEV_S_FMT, active), 0);
    // The TRY format differs from ACTIVE in both code and size, so reading UYVY8 640 later shows
    // TRY was not what got kept.
    auto tried = Format(V4L2_SUBDEV_FORMAT_TRY, 0, MEDIA_BUS_FMT_SRGGB10_1X10, 1920, 1080);
    ASSERT_EQ(media.Request(sensor, VIDIOC_SUBDEV_S_FMT, tried), 0);
    const int bridge = media.Open(kBridge);
    ASSERT_EQ(SetActiveRoutes(media, bridge, {Route(0, 0, 2, 0)}), 0);
  }
  {
    MediaBoard next(kMediaTestBoard, state.Path());
    const int sensor = next.Open(kSensor);
    auto read = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0);
    ASSERT_EQ(next.Request(sensor, VIDIOC_SUBDEV_G_FMT, read), 0);
    EXPECT_EQ(read.format.width, 640u);
    EXPECT_EQ(read.format.code, uint32_t{MEDIA_BUS_FMT_UYVY8_1X16});
    const int bridge = next.Open(kBridge);
    // Pad 2 has a format only if the route from 0 to 2 was restored. Under the power-up route it
    // is EINVAL, as in the bad-format cases.
    auto moved = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 2);
    EXPECT_EQ(next.Request(bridge, VIDIOC_SUBDEV_G_FMT, moved), 0) << "the route to pad 2 is kept";
  }
  // A kept format on a pad the sensor does not have.
  for (const auto& entry : std::filesystem::directory_iterator(state.Path())) {
    // Only the sensor's .state file is overwritten, with the bytes StateFileBytes builds from one
    // format line. The bridge's state stays as written.
    if (entry.path().string().find("sensor") == std::string::npos ||
        entry.path().extension() != ".state")
      continue;
    std::ofstream(entry.path()) << StateFileBytes("format 5 0 0x200f 640 480 1 8 0 0 0\n");
  }
  MediaBoard corrupt(kMediaTestBoard, state.Path());
  const int sensor = corrupt.Open(kSensor);
  auto read = Format(V4L2_SUBDEV_FORMAT_ACTIVE, 0);
  ::testing::internal::CaptureStderr();
  // The report is expected during this G_FMT, after Open. The width falls back to the power-up
  // 1920.
  ASSERT_EQ(corrupt.Request(sensor, VIDIOC_SUBDEV_G_FMT, read), 0);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("does not fit the sub-device"), std::string::npos) << report;
  EXPECT_EQ(read.format.width, 1920u);
}

// The capabilities of the client that last changed the ACTIVE state are
// kept with it, for the next process to see who set the routes.
TEST(SubdevNodeTest, TheLastWritersClientCapabilitiesAreKept) {
  // The first board records both the route with sink_stream 1 and the STREAMS capability of the
  // file that set it.
  TempDir state;
  {
    MediaBoard media(kMediaTestBoard, state.Path());
    const int bridge = media.Open(kBridge);
    v4l2_subdev_client_capability capability{V4L2_SUBDEV_CLIENT_CAP_STREAMS};
    ASSERT_EQ(media.Request(bridge, VIDIOC_SUBDEV_S_CLIENT_CAP, capability), 0);
    ASSERT_EQ(SetActiveRoutes(media, bridge, {Route(0, 1, 1, 1)}), 0);
  }
  MediaBoard next(kMediaTestBoard, state.Path());
  // The cast yields null if the device at kBridge is not a SubdevNode, which ASSERT_TRUE catches.
  auto bridge = std::dynamic_pointer_cast<SubdevNode>(next.Board().DeviceAt(kBridge));
  ASSERT_TRUE(bridge);
  EXPECT_EQ(bridge->LastClientCapabilities(), uint64_t{V4L2_SUBDEV_CLIENT_CAP_STREAMS});
  ASSERT_EQ(bridge->ActiveRoutes().size(), 1u);
  EXPECT_EQ(bridge->ActiveRoutes()[0].sink_stream, 1u);

  // A client without the capability changes the routes: the state says so.
  ASSERT_EQ(SetActiveRoutes(next, next.Open(kBridge), {Route(0, 0, 1, 0)}), 0);
  EXPECT_EQ(bridge->LastClientCapabilities(), 0u);
}

// A fault aimed at one request leaves the others alone.
TEST(SubdevNodeTest, AFaultOfOneRequestLetsTheOthersThrough) {
  // The fault fails one S_ROUTING on subdev1 with ENOSPC. With count 1, the second identical call
  // gets through, and S_CLIENT_CAP is not affected.
  MediaBoard media(std::string(kMediaTestBoard) +
                   "faults:\n  failing-ioctls:\n    - {device: /dev/v4l-subdev1, count: 1, "
                   "errno: ENOSPC, request: VIDIOC_SUBDEV_S_ROUTING}\n");
  const int bridge = media.Open(kBridge);
  v4l2_subdev_client_capability capability{V4L2_SUBDEV_CLIENT_CAP_STREAMS};
  EXPECT_EQ(media.Request(bridge, VIDIOC_SUBDEV_S_CLIENT_CAP, capability), 0);
  // An empty table has num and len 0, so the armed fault is the only possible error.
  EXPECT_EQ(SetActiveRoutes(media, bridge, {}), ENOSPC);
  EXPECT_EQ(SetActiveRoutes(media, bridge, {}), 0);

  std::string error;
  // LoadBoardText must return null for this fault and fill error with an unknown-request message
  // that begins with MEDIA_IOC_DEVICE_INFO in parentheses.
  EXPECT_EQ(LoadBoardText(std::string(kMediaTestBoard) +
                              "faults:\n  failing-ioctls:\n    - {device: /dev/v4l-subdev1, "
                              "count: 1, errno: EIO, request: VIDIOC_QUERYCAP}\n",
                          error, BoardOptions{}),
            nullptr);
  EXPECT_NE(error.find("unknown request (MEDIA_IOC_DEVICE_INFO"), std::string::npos) << error;
}

}  // namespace
}  // namespace ox::virt
