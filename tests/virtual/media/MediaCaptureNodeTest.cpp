// The capture nodes of media graphs: what they answer a V4L2 client, the
// buffers they hand out and export, and the check of the pipeline behind
// them when the stream starts.
#include <gtest/gtest.h>
#include <linux/media.h>
#include <linux/videodev2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SubdevApi.h"
#include "virtual/media/MediaTestBoard.h"

namespace ox::virt {
namespace {

// An ISI-like channel (multi-planar, YUYV from YUV, AR24 from RGB) behind a
// routing bridge, and a sensor that a video-node-centric driver streams
// directly.
const char* const kCaptureBoard = R"(
board: {kernel-release: 6.6.23}
media-devices:
  - driver: test-isi
    model: Test Capture
    bus-info: platform:test-isi
    entities:
      - name: sensor 1-0010
        function: camera-sensor
        node: 0
        pads:
          - direction: source
            formats:
              - {codes: [UYVY8_1X16, YUYV8_1X16], sizes: [1920x1080], fps: [30, 60]}
              - {codes: [UYVY8_1X16, YUYV8_1X16], sizes: [1280x720], fps: [60]}
            format: {code: UYVY8_1X16, size: 1920x1080}
      - name: bridge
        node: 1
        pads:
          - direction: sink
            formats: [{codes: [UYVY8_1X16, YUYV8_1X16], sizes: [1x1-4096x4096]}]
            format: {code: UYVY8_1X16, size: 1920x1080}
          - {direction: source, format: {code: UYVY8_1X16, size: 1920x1080}}
        routes: [{sink: 0/0, source: 1/0}]
      - name: isi
        function: scaler
        node: 2
        source-format: sink-size
        pads:
          - direction: sink
            formats: [{codes: [UYVY8_1X16, YUYV8_1X16], sizes: [1x1-4096x4096]}]
            format: {code: UYVY8_1X16, size: 1920x1080}
          - direction: source
            formats: [{codes: [YUV8_1X24, RGB888_1X24], sizes: [1x1-4096x4096]}]
            format: {code: YUV8_1X24, size: 1920x1080}
      - name: isi capture
        function: io-v4l
        interface: video
        node: 0
        pads: [sink]
        capture:
          multiplanar: true
          formats:
            - {fourcc: YUYV, codes: [YUV8_1X24]}
            - {fourcc: AR24, codes: [RGB888_1X24]}
      - name: sensor 2-0010
        function: camera-sensor
        node: 3
        pads:
          - direction: source
            formats: [{codes: [UYVY8_1X16, YUYV8_1X16], sizes: [1920x1080, 640x480], fps: [30]}]
            format: {code: UYVY8_1X16, size: 1920x1080}
      - name: direct capture
        function: io-v4l
        interface: video
        node: 1
        pads: [sink]
        capture:
          configures-pipeline: true
          formats:
            - {fourcc: UYVY, codes: [UYVY8_1X16]}
            - {fourcc: YUYV, codes: [YUYV8_1X16]}
    links:
      - {source: "sensor 1-0010:0", sink: "bridge:0", enabled: true}
      - {source: "bridge:1", sink: "isi:0", enabled: true, immutable: true}
      - {source: "isi:1", sink: "isi capture:0", enabled: true, immutable: true}
      - {source: "sensor 2-0010:0", sink: "direct capture:0", enabled: true, immutable: true}
)";

// The ISI capture node is multi-planar and the direct capture node single-planar; each test picks
// its buffer type from these two.
constexpr uint32_t kMulti = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
constexpr uint32_t kSingle = V4L2_BUF_TYPE_VIDEO_CAPTURE;

// Each test gets its own board from the default member initializer, so formats and link changes
// never carry over between tests.
class MediaCaptureNodeTest : public ::testing::Test {
 protected:
  MediaBoard media{kCaptureBoard};

  // Always uses the multi-planar type, so it fits /dev/video0; returns 0 or the errno of S_FMT.
  int SetFormat(int fd, uint32_t fourcc, uint32_t width, uint32_t height) {
    v4l2_format format{};
    format.type = kMulti;
    format.fmt.pix_mp.pixelformat = fourcc;
    format.fmt.pix_mp.width = width;
    format.fmt.pix_mp.height = height;
    return media.Request(fd, VIDIOC_S_FMT, format);
  }
  // Asks for MMAP buffers. The type defaults to multi-planar; a test passes kSingle to check the
  // refusal or to drive /dev/video1.
  int RequestBuffers(int fd, uint32_t count, uint32_t type = kMulti) {
    v4l2_requestbuffers request{};
    request.count = count;
    request.type = type;
    request.memory = V4L2_MEMORY_MMAP;
    return media.Request(fd, VIDIOC_REQBUFS, request);
  }
  int StreamOn(int fd, uint32_t type = kMulti) {
    // STREAMON takes a pointer to an int holding the buffer type, not a struct.
    int value = static_cast<int>(type);
    return media.Request(fd, VIDIOC_STREAMON, value);
  }
  // The sensor, the bridge's sink and the channel's sink at a size, as the
  // i.MX93/95 preparation walks them.
  void PreparePads(uint32_t width, uint32_t height) {
    // Node numbers 0, 1 and 2 are sensor 1-0010, the bridge and the isi. Pad 0 is the sensor's
    // source and the sink of the other two. A failed ASSERT returns only from this helper.
    for (const char* node : {"/dev/v4l-subdev0", "/dev/v4l-subdev1", "/dev/v4l-subdev2"})
      ASSERT_EQ(media.SetActiveFormat(node, 0, MEDIA_BUS_FMT_UYVY8_1X16, width, height), 0) << node;
  }
};

TEST_F(MediaCaptureNodeTest, AnswersAV4l2ClientAsItsDriverDoes) {
  const int fd = media.Open("/dev/video0");
  v4l2_capability capability{};
  ASSERT_EQ(media.Request(fd, VIDIOC_QUERYCAP, capability), 0);
  // IO_MC is reported together with the multi-planar and streaming capabilities.
  EXPECT_EQ(capability.device_caps,
            V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING | V4L2_CAP_IO_MC);

  // Pixel formats in board order; only the node's buffer type.
  std::vector<uint32_t> fourccs;
  v4l2_fmtdesc description{};
  description.type = kMulti;
  // Enumeration stops at the first error: indexes 0 and 1 answer and index 2 fails, leaving two
  // formats.
  for (; media.Request(fd, VIDIOC_ENUM_FMT, description) == 0; ++description.index)
    fourccs.push_back(description.pixelformat);
  // AR24 in the board is the fourcc of V4L2_PIX_FMT_ABGR32.
  EXPECT_EQ(fourccs, (std::vector<uint32_t>{V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_ABGR32}));
  description = v4l2_fmtdesc{};
  description.type = kSingle;
  // The struct is cleared so the index starts again at 0; even there the single-planar type is
  // refused.
  EXPECT_EQ(media.Request(fd, VIDIOC_ENUM_FMT, description), EINVAL);

  // The sensor's sizes, each with its own rates.
  struct Mode {
    uint32_t width, height;
    std::vector<uint32_t> rates;
  };
  // These sizes come from sensor 1-0010's formats, not from the isi's 1x1-4096x4096 range: 1080p
  // at 30 and 60, and 720p at 60 only.
  const Mode modes[] = {{1920, 1080, {30, 60}}, {1280, 720, {60}}};
  for (uint32_t i = 0; i < 2; ++i) {
    v4l2_frmsizeenum size{};
    size.index = i;
    size.pixel_format = V4L2_PIX_FMT_ABGR32;
    // ABGR32 is asked for, yet the answer is still the sensor's sizes.
    ASSERT_EQ(media.Request(fd, VIDIOC_ENUM_FRAMESIZES, size), 0);
    EXPECT_EQ(size.discrete.width, modes[i].width);
    std::vector<uint32_t> rates;
    v4l2_frmivalenum interval{};
    interval.pixel_format = V4L2_PIX_FMT_ABGR32;
    interval.width = size.discrete.width;
    interval.height = size.discrete.height;
    for (; media.Request(fd, VIDIOC_ENUM_FRAMEINTERVALS, interval) == 0; ++interval.index)
      rates.push_back(interval.discrete.denominator / interval.discrete.numerator);
    EXPECT_EQ(rates, modes[i].rates) << modes[i].width;
  }

  // One plane holding the whole frame; the single-planar type is refused.
  v4l2_format format{};
  format.type = kMulti;
  format.fmt.pix_mp.pixelformat = V4L2_PIX_FMT_ABGR32;
  format.fmt.pix_mp.width = 1280;
  format.fmt.pix_mp.height = 720;
  // S_FMT writes the resulting plane layout back into the same struct.
  ASSERT_EQ(media.Request(fd, VIDIOC_S_FMT, format), 0);
  EXPECT_EQ(format.fmt.pix_mp.num_planes, 1);
  // ABGR32 takes four bytes a pixel: 1280 × 4 = 5120 bytes a line, and 5120 × 720 = 3686400 bytes
  // in the one plane.
  EXPECT_EQ(format.fmt.pix_mp.plane_fmt[0].sizeimage, 1280u * 720 * 4);
  EXPECT_EQ(format.fmt.pix_mp.plane_fmt[0].bytesperline, 1280u * 4);
  format.type = kSingle;
  // G_FMT with the other type is refused, just as ENUM_FMT was.
  EXPECT_EQ(media.Request(fd, VIDIOC_G_FMT, format), EINVAL);
  media.Board().Close(fd);
}

TEST_F(MediaCaptureNodeTest, BuffersAreQueuedDequeuedAndExportedAsRealDescriptors) {
  const int fd = media.Open("/dev/video0");
  v4l2_exportbuffer probe{};
  probe.type = kMulti;
  // UINT_MAX matches no buffer, and none are allocated yet, so the request can only fail on the
  // index.
  probe.index = UINT_MAX;
  // v4l2src's probe: a node that exports answers EINVAL, not ENOTTY.
  EXPECT_EQ(media.Request(fd, VIDIOC_EXPBUF, probe), EINVAL);
  ASSERT_EQ(SetFormat(fd, V4L2_PIX_FMT_YUYV, 1920, 1080), 0);
  // Buffers of the single-planar type are refused on this node before any are allocated.
  EXPECT_EQ(RequestBuffers(fd, 2, kSingle), EINVAL);
  ASSERT_EQ(RequestBuffers(fd, 2), 0);

  v4l2_plane plane{};
  v4l2_buffer buffer{};
  buffer.type = kMulti;
  buffer.memory = V4L2_MEMORY_MMAP;
  buffer.m.planes = &plane;
  // For the multi-planar type, length is the number of entries in the planes array: here the one
  // plane the format reported.
  buffer.length = 1;
  // Index 1 is the second of the two allocated buffers.
  buffer.index = 1;
  ASSERT_EQ(media.Request(fd, VIDIOC_QUERYBUF, buffer), 0);
  // YUYV takes two bytes a pixel: 1920 × 1080 × 2 = 4147200 bytes.
  EXPECT_EQ(plane.length, 1920u * 1080 * 2);

  v4l2_exportbuffer exported{};
  exported.type = kMulti;
  exported.index = 1;
  ASSERT_EQ(media.Request(fd, VIDIOC_EXPBUF, exported), 0);
  struct stat status {};
  // The exported descriptor is a real one in this process, so fstat shows the buffer's size, and
  // the test must close it.
  ASSERT_EQ(fstat(exported.fd, &status), 0);
  EXPECT_EQ(status.st_size, 1920 * 1080 * 2);
  close(exported.fd);

  // Another client can neither queue nor export.
  const int other = media.Open("/dev/video0");
  // After REQBUFS the first descriptor holds the node. A second descriptor gets EBUSY for
  // queueing, exporting and setting the format.
  EXPECT_EQ(media.Request(other, VIDIOC_QBUF, buffer), EBUSY);
  EXPECT_EQ(media.Request(other, VIDIOC_EXPBUF, exported), EBUSY);
  EXPECT_EQ(SetFormat(other, V4L2_PIX_FMT_YUYV, 1280, 720), EBUSY);

  // Dequeueing before STREAMON fails even though a buffer could be queued.
  EXPECT_EQ(media.Request(fd, VIDIOC_DQBUF, buffer), EINVAL) << "not streaming";
  ASSERT_EQ(media.Request(fd, VIDIOC_QBUF, buffer), 0);
  EXPECT_EQ(media.Request(fd, VIDIOC_QBUF, buffer), EINVAL) << "queued twice";
  ASSERT_EQ(StreamOn(fd), 0);
  // Reset to 0 so the check below proves DQBUF writes back the dequeued index, 1.
  buffer.index = 0;
  ASSERT_EQ(media.Request(fd, VIDIOC_DQBUF, buffer), 0);
  EXPECT_EQ(buffer.index, 1u);
  EXPECT_EQ(plane.bytesused, 1920u * 1080 * 2);
  // The returned buffer has DONE set, and bytesused covers the whole frame.
  EXPECT_TRUE(buffer.flags & V4L2_BUF_FLAG_DONE);
  // The only queued buffer has already been returned, so DQBUF answers EAGAIN instead of waiting.
  EXPECT_EQ(media.Request(fd, VIDIOC_DQBUF, buffer), EAGAIN) << "nothing queued";

  // Closing the holder lets the node go.
  media.Board().Close(fd);
  // With the holder closed, the second client may now change the format.
  EXPECT_EQ(SetFormat(other, V4L2_PIX_FMT_YUYV, 1280, 720), 0);
  media.Board().Close(other);
}

// One start attempt on /dev/video0 and the STREAMON result it must give.
struct StartCase {
  const char* name;
  uint32_t fourcc;
  uint32_t width, height;
  // Whether PreparePads first sets the sensor, the bridge sink and the isi sink to the case's
  // size.
  bool preparePads;
  bool rgbSource;  // the channel's source switched to RGB888_1X24
  // 0, or the errno STREAMON must return.
  int expected;
};

TEST_F(MediaCaptureNodeTest, StreamStartsOnlyWhenThePipelineAgrees) {
  // At power-up every pad holds UYVY8_1X16 at 1920x1080 and the isi source holds YUV8_1X24, which
  // matches YUYV at 1080p. Asking for 720p without preparing leaves the pads at 1080p, hence
  // EPIPE. AR24 needs RGB888_1X24 at the isi source, which only the last case sets.
  const StartCase cases[] = {
      {"PowerUpFormats", V4L2_PIX_FMT_YUYV, 1920, 1080, false, false, 0},
      {"UnpreparedSize", V4L2_PIX_FMT_YUYV, 1280, 720, false, false, EPIPE},
      {"PreparedSize", V4L2_PIX_FMT_YUYV, 1280, 720, true, false, 0},
      {"RgbWithoutItsCode", V4L2_PIX_FMT_ABGR32, 1280, 720, true, false, EPIPE},
      {"RgbWithItsCode", V4L2_PIX_FMT_ABGR32, 1280, 720, true, true, 0},
  };
  for (const StartCase& c : cases) {
    // A new board for each case, so formats set by an earlier case cannot leak in. It is moved
    // into the fixture's member because the helpers use that member.
    MediaBoard fresh(kCaptureBoard);
    media = std::move(fresh);
    if (c.preparePads) PreparePads(c.width, c.height);
    if (c.rgbSource) {
      // Only the code matters here. The size is given as 1x1, and with the isi's source-format:
      // sink-size the case still expects the stream to start at 1280x720.
      ASSERT_EQ(media.SetActiveFormat("/dev/v4l-subdev2", 1, MEDIA_BUS_FMT_RGB888_1X24, 1, 1), 0);
    }
    const int fd = media.Open("/dev/video0");
    ASSERT_EQ(SetFormat(fd, c.fourcc, c.width, c.height), 0);
    ASSERT_EQ(RequestBuffers(fd, 2), 0);
    EXPECT_EQ(StreamOn(fd), c.expected) << c.name;
    media.Board().Close(fd);
  }
}

TEST_F(MediaCaptureNodeTest, ALinkWhoseEndsDisagreeRefusesTheStream) {
  // The channel is ready for 720p, but the bridge still carries 1080p.
  ASSERT_EQ(media.SetActiveFormat("/dev/v4l-subdev0", 0, MEDIA_BUS_FMT_UYVY8_1X16, 1280, 720), 0);
  // Node 0 is the sensor and node 2 the isi sink, so only the bridge between them is left at
  // 1080p.
  ASSERT_EQ(media.SetActiveFormat("/dev/v4l-subdev2", 0, MEDIA_BUS_FMT_UYVY8_1X16, 1280, 720), 0);
  const int fd = media.Open("/dev/video0");
  ASSERT_EQ(SetFormat(fd, V4L2_PIX_FMT_YUYV, 1280, 720), 0);
  ASSERT_EQ(RequestBuffers(fd, 2), 0);
  EXPECT_EQ(StreamOn(fd), EPIPE);
  // The sub-device in between set too: the whole path agrees.
  ASSERT_EQ(media.SetActiveFormat("/dev/v4l-subdev1", 0, MEDIA_BUS_FMT_UYVY8_1X16, 1280, 720), 0);
  // STREAMON on the same descriptor succeeds after the earlier refusal, without new buffers.
  EXPECT_EQ(StreamOn(fd), 0);
  media.Board().Close(fd);
}

TEST_F(MediaCaptureNodeTest, ADisabledLinkLeavesTheNodeWithoutASource) {
  const int mediaFd = media.Open("/dev/media0");
  media_link_desc link{};
  link.source.entity = 1;  // the sensor, the first object
  link.source.index = 0;
  // The bridge is the third object: the sensor and its pad come first.
  link.sink.entity = 3;
  link.sink.index = 0;
  // Flags 0 disables the sensor-to-bridge link, which this board does not mark immutable.
  link.flags = 0;
  ASSERT_EQ(media.Request(mediaFd, MEDIA_IOC_SETUP_LINK, link), 0);
  const int fd = media.Open("/dev/video0");
  ASSERT_EQ(SetFormat(fd, V4L2_PIX_FMT_YUYV, 1920, 1080), 0);
  ASSERT_EQ(RequestBuffers(fd, 2), 0);
  // With that link off, the capture node's pipeline has no source behind it, so STREAMON fails
  // with ENOLINK rather than EPIPE.
  EXPECT_EQ(StreamOn(fd), ENOLINK);
  media.Board().Close(fd);
  media.Board().Close(mediaFd);
}

TEST_F(MediaCaptureNodeTest, AVideoNodeCentricDriverSetsItsSensorUpForEveryMode) {
  // /dev/video1 is the direct capture node and /dev/v4l-subdev3 its sensor 2-0010. Every pairing
  // of the two fourccs with the sensor's two sizes is run.
  for (const uint32_t fourcc : {V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_YUYV}) {
    for (const auto& [width, height] : {std::pair{1920u, 1080u}, std::pair{640u, 480u}}) {
      const int fd = media.Open("/dev/video1");
      v4l2_format format{};
      format.type = kSingle;
      format.fmt.pix.pixelformat = fourcc;
      format.fmt.pix.width = width;
      format.fmt.pix.height = height;
      // A single-planar format, since this node is not multi-planar.
      ASSERT_EQ(media.Request(fd, VIDIOC_S_FMT, format), 0);
      ASSERT_EQ(RequestBuffers(fd, 2, kSingle), 0);
      EXPECT_EQ(StreamOn(fd, kSingle), 0) << width;
      // The capture node is closed before the sensor is read and is reopened on the next pass.
      media.Board().Close(fd);
      const int sensor = media.Open("/dev/v4l-subdev3");
      uapi::SubdevFormat active{};
      active.which = V4L2_SUBDEV_FORMAT_ACTIVE;
      // The sensor's ACTIVE format is read back after streaming starts, to see what the capture
      // node set up.
      ASSERT_EQ(media.Request(sensor, VIDIOC_SUBDEV_G_FMT, active), 0);
      EXPECT_EQ(active.format.width, width);
      EXPECT_EQ(active.format.code,
                fourcc == V4L2_PIX_FMT_UYVY ? MEDIA_BUS_FMT_UYVY8_1X16 : MEDIA_BUS_FMT_YUYV8_1X16);
      media.Board().Close(sensor);
    }
  }
}

}  // namespace
}  // namespace ox::virt
