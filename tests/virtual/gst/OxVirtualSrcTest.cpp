// The virtual board's capture source: it offers exactly the modes its node
// lists, sets the node up as a V4L2 client does, and delivers well-formed
// frames, live or as fast as it can, with corruption on request.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "virtual/Board.h"
#include "virtual/gst/OxVirtualSrc.h"
#include "virtual/gst/SourcePipeline.h"

namespace ox::virt {
namespace {

constexpr const char* kNode = "/dev/video0";

// One camera whose node lists every pixel format at 64x48, 30 frames per
// second, and YUYV also at 32x24.
constexpr const char* kBoard = R"(
uvc-cameras:
  - card: Every Format
    vendor-id: 0x1234
    product-id: 0x0001
    formats:
      - {fourcc: YUYV, frames: [{size: 64x48, fps: [30]}, {size: 32x24, fps: [30]}]}
      - {fourcc: UYVY, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: NV12, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: AR24, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: XR24, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: BGR3, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: RGBP, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: RGB3, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: GREY, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: MJPG, frames: [{size: 64x48, fps: [30]}]}
)";

class OxVirtualSrcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto board = LoadBoardText(kBoard, error, BoardOptions{});
    ASSERT_TRUE(board) << error;
    platform::Install(std::move(board));
    ASSERT_TRUE(RegisterVirtualSource());
  }

  static std::string Source(const std::string& properties = "") {
    return std::string("oxvirtualsrc device=") + kNode + " " + properties;
  }

  // The format the node was last set to, read back through the platform.
  static v4l2_pix_format NodeFormat() {
    auto& platform = platform::Current();
    const int fd = platform.Open(kNode, O_RDWR);
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    EXPECT_EQ(platform.Ioctl(fd, VIDIOC_G_FMT, &format), 0);
    platform.Close(fd);
    return format.fmt.pix;
  }
};

struct RawCase {
  const char* gstFormat;
  uint32_t fourcc;
};

TEST_F(OxVirtualSrcTest, EveryListedRawModeGivesWholeFrames) {
  const RawCase cases[] = {
      {"YUY2", V4L2_PIX_FMT_YUYV},    {"UYVY", V4L2_PIX_FMT_UYVY},   {"NV12", V4L2_PIX_FMT_NV12},
      {"BGRA", V4L2_PIX_FMT_ABGR32},  {"BGRx", V4L2_PIX_FMT_XBGR32}, {"BGR", V4L2_PIX_FMT_BGR24},
      {"RGB16", V4L2_PIX_FMT_RGB565}, {"RGB", V4L2_PIX_FMT_RGB24},   {"GRAY8", V4L2_PIX_FMT_GREY},
  };
  for (const RawCase& c : cases) {
    const std::string caps =
        std::string("video/x-raw,format=") + c.gstFormat + ",width=64,height=48,framerate=30/1";
    Pipeline pipeline(Source("is-live=false num-buffers=2") + " ! " + caps);
    ASSERT_NE(pipeline.pipeline, nullptr) << pipeline.parseError;
    pipeline.Play();
    std::vector<std::vector<guint8>> frames;
    for (int i = 0; i < 2; ++i) {
      g_autoptr(GstSample) sample = pipeline.Pull();
      ASSERT_NE(sample, nullptr) << c.gstFormat << ": " << pipeline.Error();
      GstVideoInfo info;
      ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      EXPECT_EQ(gst_buffer_get_size(buffer), GST_VIDEO_INFO_SIZE(&info)) << c.gstFormat;
      EXPECT_EQ(GST_BUFFER_OFFSET(buffer), static_cast<guint64>(i)) << c.gstFormat;
      std::vector<guint8> bytes(gst_buffer_get_size(buffer));
      gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
      frames.push_back(std::move(bytes));
    }
    // The picture moves and the counter counts: no two frames are alike.
    EXPECT_NE(frames[0], frames[1]) << c.gstFormat;
    const v4l2_pix_format node = NodeFormat();
    EXPECT_EQ(node.pixelformat, c.fourcc) << c.gstFormat;
    EXPECT_EQ(node.width, 64u) << c.gstFormat;
    EXPECT_EQ(node.height, 48u) << c.gstFormat;
  }
}

TEST_F(OxVirtualSrcTest, MjpgFramesDecodeToTheMode) {
  Pipeline pipeline(Source("is-live=false num-buffers=1") +
                    " ! image/jpeg,width=64,height=48,framerate=30/1 ! jpegdec");
  ASSERT_NE(pipeline.pipeline, nullptr) << pipeline.parseError;
  pipeline.Play();
  g_autoptr(GstSample) sample = pipeline.Pull();
  ASSERT_NE(sample, nullptr) << pipeline.Error();
  GstVideoInfo info;
  ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
  EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), 64);
  EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), 48);
  EXPECT_EQ(NodeFormat().pixelformat, V4L2_PIX_FMT_MJPEG);
}

TEST_F(OxVirtualSrcTest, ModeTheNodeDoesNotListIsNotNegotiated) {
  const char* unlisted[] = {
      "video/x-raw,format=YUY2,width=640,height=480",               // size
      "video/x-raw,format=YUY2,width=64,height=48,framerate=60/1",  // rate
      "video/x-raw,format=I420,width=64,height=48",                 // format
  };
  for (const char* caps : unlisted) {
    Pipeline pipeline(Source("is-live=false") + " ! " + caps);
    ASSERT_NE(pipeline.pipeline, nullptr) << pipeline.parseError;
    pipeline.Play();
    const std::string error = pipeline.Error();
    EXPECT_NE(error.find("not-negotiated"), std::string::npos) << caps << ": " << error;
  }
}

TEST_F(OxVirtualSrcTest, MissingNodeCannotBeOpened) {
  Pipeline pipeline("oxvirtualsrc device=/dev/video9");
  ASSERT_NE(pipeline.pipeline, nullptr) << pipeline.parseError;
  EXPECT_EQ(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
  EXPECT_NE(pipeline.Error().find("/dev/video9"), std::string::npos);
}

// A source made by name has no board to open its node on until it is given
// one, as a v4l2src without a kernel would.
TEST_F(OxVirtualSrcTest, SourceWithoutABoardCannotStart) {
  g_autoptr(GstElement) source = gst_element_factory_make("oxvirtualsrc", nullptr);
  ASSERT_NE(source, nullptr);
  gst_object_ref_sink(source);
  EXPECT_EQ(gst_element_set_state(source, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
  ASSERT_TRUE(SetSourceBoard(source, platform::Current()));
  EXPECT_EQ(gst_element_set_state(source, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
  gst_element_set_state(source, GST_STATE_NULL);
}

// The node offers its own modes once the source has opened it, and every
// mode a V4L2 source can have before.
TEST_F(OxVirtualSrcTest, OffersTheNodesModesOnceOpen) {
  g_autoptr(GstElement) source = gst_element_factory_make("oxvirtualsrc", nullptr);
  ASSERT_NE(source, nullptr);
  gst_object_ref_sink(source);
  ASSERT_TRUE(SetSourceBoard(source, platform::Current()));
  g_object_set(source, "device", kNode, nullptr);
  g_autoptr(GstPad) pad = gst_element_get_static_pad(source, "src");
  g_autoptr(GstCaps) closed = gst_pad_query_caps(pad, nullptr);
  ASSERT_EQ(gst_element_set_state(source, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
  g_autoptr(GstCaps) open = gst_pad_query_caps(pad, nullptr);
  EXPECT_EQ(gst_caps_get_size(open), 11u);  // YUYV twice, the other nine once
  EXPECT_TRUE(gst_caps_is_subset(open, closed));
  g_autoptr(GstCaps) i420 = gst_caps_from_string("video/x-raw,format=I420");
  EXPECT_FALSE(gst_caps_can_intersect(open, i420));
  gst_element_set_state(source, GST_STATE_NULL);
}

TEST_F(OxVirtualSrcTest, FlagsCorruptedFramesOnRequest) {
  struct Case {
    const char* name;
    const char* properties;
    unsigned requested;  // CorruptFrames() before starting
    std::vector<bool> corrupted;
  };
  const Case cases[] = {
      {"every third", "corrupt-every=3", 0, {false, false, true, false, false, true}},
      {"the next two", "", 2, {true, true, false, false, false, false}},
      {"none", "", 0, {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    CorruptFrames(kNode, c.requested);
    Pipeline pipeline(Source(std::string("is-live=false num-buffers=6 ") + c.properties) +
                      " ! video/x-raw,format=YUY2,width=32,height=24");
    ASSERT_NE(pipeline.pipeline, nullptr) << pipeline.parseError;
    pipeline.Play();
    for (bool expected : c.corrupted) {
      g_autoptr(GstSample) sample = pipeline.Pull();
      ASSERT_NE(sample, nullptr) << c.name;
      EXPECT_EQ(GST_BUFFER_FLAG_IS_SET(gst_sample_get_buffer(sample), GST_BUFFER_FLAG_CORRUPTED),
                expected)
          << c.name;
    }
  }
}

// A live source does not preroll, answers the latency of one frame and
// stamps frames on the pipeline's clock; otherwise frames are numbered
// from 0 and stamped a frame period apart.
TEST_F(OxVirtualSrcTest, LiveOrAsFastAsPossible) {
  const std::string caps = " ! video/x-raw,format=YUY2,width=32,height=24,framerate=30/1";
  const GstClockTime period = GST_SECOND / 30;
  {
    Pipeline live(Source("name=source") + caps);
    ASSERT_NE(live.pipeline, nullptr) << live.parseError;
    EXPECT_EQ(live.Pause(), GST_STATE_CHANGE_NO_PREROLL);
    live.Play();
    g_autoptr(GstSample) sample = live.Pull();
    ASSERT_NE(sample, nullptr) << live.Error();
    g_autoptr(GstQuery) latency = gst_query_new_latency();
    g_autoptr(GstElement) source = gst_bin_get_by_name(GST_BIN(live.pipeline), "source");
    ASSERT_TRUE(gst_element_query(source, latency));
    gboolean isLive = FALSE;
    GstClockTime minimum = 0;
    gst_query_parse_latency(latency, &isLive, &minimum, nullptr);
    EXPECT_TRUE(isLive);
    EXPECT_EQ(minimum, period);
  }
  Pipeline fast(Source("is-live=false num-buffers=3") + caps);
  ASSERT_NE(fast.pipeline, nullptr) << fast.parseError;
  EXPECT_EQ(fast.Pause(), GST_STATE_CHANGE_ASYNC);
  fast.Play();
  for (guint64 number = 0; number < 3; ++number) {
    g_autoptr(GstSample) sample = fast.Pull();
    ASSERT_NE(sample, nullptr) << fast.Error();
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    EXPECT_EQ(GST_BUFFER_OFFSET(buffer), number);
    EXPECT_EQ(GST_BUFFER_PTS(buffer), number * period);
    EXPECT_EQ(GST_BUFFER_DURATION(buffer), period);
  }
}

// A node streams for one client at a time, as uvcvideo grants one file
// handle the right to configure and stream: a second source is told the
// device is busy, as v4l2src is, and the node is free again once the first
// one stops.
TEST_F(OxVirtualSrcTest, OneSourceAtATimeStreamsANode) {
  const std::string caps = " ! video/x-raw,format=YUY2,width=32,height=24";
  auto first = std::make_unique<Pipeline>(Source("is-live=false") + caps);
  ASSERT_NE(first->pipeline, nullptr) << first->parseError;
  first->Play();
  g_autoptr(GstSample) sample = first->Pull();
  ASSERT_NE(sample, nullptr) << first->Error();

  Pipeline second(Source("is-live=false") + caps);
  ASSERT_NE(second.pipeline, nullptr) << second.parseError;
  second.Play();
  EXPECT_NE(second.Error().find("Device '/dev/video0' is busy"), std::string::npos);
  second.Pause();

  auto& board = platform::Current();
  const int fd = board.Open(kNode, O_RDWR);
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  ASSERT_EQ(board.Ioctl(fd, VIDIOC_G_FMT, &format), 0);
  EXPECT_EQ(board.Ioctl(fd, VIDIOC_S_FMT, &format), -1);
  EXPECT_EQ(errno, EBUSY);
  first.reset();
  EXPECT_EQ(board.Ioctl(fd, VIDIOC_S_FMT, &format), 0);
  board.Close(fd);
}

}  // namespace
}  // namespace ox::virt
