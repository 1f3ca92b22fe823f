// Streaming a USB camera of a virtual board through the public API: format
// selection, start and stop, the frame hand-over with its result codes, and
// modes whose frame rate is not a whole number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <orvanesdk/OxApi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/OpenWebcam.h"
#include "virtual/Board.h"

namespace {

// Long enough for a frame of a live 30 fps camera even on a loaded machine;
// a test that gets its frame does not wait this long.
constexpr uint16_t kFrameWaitMs = 5000;

size_t RawFrameBytes(const OxFormat& format) {
  return static_cast<size_t>(format.width) * format.height * 2;  // YUY2
}

class StreamingApi : public OpenWebcam<ox::virt::VirtualPlatform> {
 protected:
  void SetUp() override {
    InstallAndOpen(ox::virt::LoadDefaultBoard());
    if (HasFatalFailure()) return;
    ASSERT_FALSE(Modes(OX_IMAGE_FORMAT_YUY2).empty());
    ASSERT_FALSE(Modes(OX_IMAGE_FORMAT_MJPG).empty());
    frame.resize(LargestRawFrame());
  }

  // The camera's modes of one format, smallest first.
  std::vector<OxFormat> Modes(int32_t format) const {
    std::vector<OxFormat> modes;
    std::copy_if(formats.begin(), formats.end(), std::back_inserter(modes),
                 [&](const OxFormat& mode) { return mode.format == format; });
    std::stable_sort(modes.begin(), modes.end(), [](const OxFormat& a, const OxFormat& b) {
      return a.width * a.height < b.width * b.height;
    });
    return modes;
  }
  OxFormat SmallestRaw() const { return Modes(OX_IMAGE_FORMAT_YUY2).front(); }
  size_t LargestRawFrame() const {
    size_t largest = 0;
    for (const OxFormat& mode : formats) largest = std::max(largest, RawFrameBytes(mode));
    return largest;
  }

  void Stream(const OxFormat& mode) {
    ASSERT_EQ(OxSetFormat(camera, mode), 0);
    ASSERT_EQ(OxStartStreaming(camera), 0);
  }
  int Get(uint16_t timeoutMs = kFrameWaitMs) {
    return OxGetImage(camera, frame.data(), &size, timeoutMs);
  }
  std::vector<uint8_t> Delivered() const {
    return std::vector<uint8_t>(frame.begin(), frame.begin() + size);
  }

  std::vector<uint8_t> frame;
  int size = 0;
  LogCapture log;
};

// One entry per format, size and frame interval, in the driver's order;
// read from the node, without a pipeline.
TEST_F(StreamingApi, ListsEveryModeInTheDriversOrder) {
  const std::vector<std::array<int, 4>> expected{
      {OX_IMAGE_FORMAT_YUY2, 640, 480, 30},   {OX_IMAGE_FORMAT_YUY2, 640, 480, 15},
      {OX_IMAGE_FORMAT_YUY2, 1280, 720, 30},  {OX_IMAGE_FORMAT_YUY2, 1280, 720, 15},
      {OX_IMAGE_FORMAT_YUY2, 1920, 1080, 5},  {OX_IMAGE_FORMAT_MJPG, 640, 480, 30},
      {OX_IMAGE_FORMAT_MJPG, 640, 480, 15},   {OX_IMAGE_FORMAT_MJPG, 1280, 720, 30},
      {OX_IMAGE_FORMAT_MJPG, 1280, 720, 15},  {OX_IMAGE_FORMAT_MJPG, 1920, 1080, 30},
      {OX_IMAGE_FORMAT_MJPG, 1920, 1080, 15},
  };
  std::vector<std::array<int, 4>> listed;
  for (const OxFormat& mode : formats) {
    EXPECT_EQ(mode.index, 0);
    listed.push_back({mode.format, mode.width, mode.height, mode.framerate});
  }
  EXPECT_EQ(listed, expected);
}

// Only EINVAL ends an enumeration; any other failure fails the listing.
TEST_F(StreamingApi, FailedEnumerationFailsTheList) {
  ASSERT_EQ(board->FailNextIoctls(kWebcam, 1, EIO), 0);  // VIDIOC_QUERYCAP
  EXPECT_EQ(OxGetFormatList(camera, formats), -1);
  EXPECT_TRUE(formats.empty());
}

// A node whose stream another handle holds opens fine but cannot stream:
// the access check tells that apart from a node nobody uses.
TEST_F(StreamingApi, AccessCheckSaysBusyWhileAnotherHandleStreams) {
  Stream(SmallestRaw());
  EXPECT_EQ(OxCheckDeviceAccess(kWebcam), EBUSY);
  EXPECT_EQ(OxCheckDeviceAccess("/dev/video2"), 0);
  ASSERT_EQ(OxStopStreaming(camera), 0);
  EXPECT_EQ(OxCheckDeviceAccess(kWebcam), 0);
}

TEST_F(StreamingApi, DeliversWholeFramesOfTheSelectedMode) {
  const OxFormat mode = SmallestRaw();
  Stream(mode);
  ASSERT_EQ(Get(), OX_FRAME_OK);
  EXPECT_EQ(static_cast<size_t>(size), RawFrameBytes(mode));
  const auto first = Delivered();
  EXPECT_NE(std::count(first.begin(), first.end(), 0), static_cast<long>(first.size()));
  EXPECT_EQ(OxStopStreaming(camera), 0);
}

TEST_F(StreamingApi, AnswersWithoutARunningPipeline) {
  struct Case {
    const char* name;
    bool setFormat;
    int expected;
    const char* message;
  };
  const Case cases[] = {
      {"before a format", false, OX_FRAME_ERROR,
       "Pipeline not initialized, please call OxSetFormat first"},
      {"format set, not started", true, OX_FRAME_ERROR, "Pipeline is GST_STATE_NULL"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(OxOpen(camera), 0);  // a fresh streamer
    if (c.setFormat) {
      ASSERT_EQ(OxSetFormat(camera, SmallestRaw()), 0);
    }
    log.Clear();
    size = -7;
    EXPECT_EQ(Get(0), c.expected) << c.name;
    EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << log.Text();
    EXPECT_EQ(size, -7) << c.name;
  }
}

TEST_F(StreamingApi, CameraThatIsNotOpenOrMissingHasNoFrames) {
  ASSERT_EQ(OxClose(camera), 0);
  EXPECT_EQ(Get(0), OX_FRAME_ERROR);
  log.Clear();
  EXPECT_EQ(OxGetImage(nullptr, frame.data(), &size, 0), OX_FRAME_ERROR);
  EXPECT_TRUE(log.Contains("OxGetImage: Invalid Camera Pointer")) << log.Text();
}

TEST_F(StreamingApi, DescriptorFramesAreForMipiCamerasOnly) {
  Stream(SmallestRaw());
  int fd = -1;
  EXPECT_EQ(OxGetImageFd(camera, &fd, 0), OX_FRAME_ERROR);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(OxReleaseImageFd(camera, 3), -1);
}

TEST_F(StreamingApi, MissingBufferOrSizeIsRefused) {
  Stream(SmallestRaw());
  EXPECT_EQ(OxGetImage(camera, nullptr, &size, kFrameWaitMs), OX_FRAME_ERROR);
  EXPECT_EQ(OxGetImage(camera, frame.data(), nullptr, kFrameWaitMs), OX_FRAME_ERROR);
}

TEST_F(StreamingApi, StoppingTwiceReportsTheSecond) {
  Stream(SmallestRaw());
  EXPECT_EQ(OxStopStreaming(camera), 0);
  log.Clear();
  EXPECT_EQ(OxStopStreaming(camera), -1);
  EXPECT_TRUE(log.Contains("Pipeline not initialized (already stopped)")) << log.Text();
}

TEST_F(StreamingApi, StartAfterStopNeedsAFormat) {
  const OxFormat mode = SmallestRaw();
  Stream(mode);
  ASSERT_EQ(OxStopStreaming(camera), 0);
  log.Clear();
  EXPECT_EQ(OxStartStreaming(camera), -1);
  EXPECT_TRUE(log.Contains("Pipeline not initialized, please call OxSetFormat first"))
      << log.Text();
  EXPECT_EQ(Get(0), OX_FRAME_ERROR);

  Stream(mode);
  EXPECT_EQ(Get(), OX_FRAME_OK);
}

TEST_F(StreamingApi, FormatChangeWhileStreamingRestartsInTheNewMode) {
  const auto raw = Modes(OX_IMAGE_FORMAT_YUY2);
  const OxFormat first = raw.front();
  const OxFormat second = raw.back();
  ASSERT_NE(RawFrameBytes(first), RawFrameBytes(second)) << "the camera needs two raw sizes";
  Stream(first);
  ASSERT_EQ(Get(), OX_FRAME_OK);
  ASSERT_EQ(static_cast<size_t>(size), RawFrameBytes(first));

  Stream(second);
  ASSERT_EQ(Get(), OX_FRAME_OK);
  EXPECT_EQ(static_cast<size_t>(size), RawFrameBytes(second));
}

TEST_F(StreamingApi, CloseWhileStreamingReleasesTheCamera) {
  const OxFormat mode = SmallestRaw();
  Stream(mode);
  ASSERT_EQ(Get(), OX_FRAME_OK);
  EXPECT_EQ(OxClose(camera), 0);
  EXPECT_EQ(Get(0), OX_FRAME_ERROR);

  ASSERT_EQ(OxOpen(camera), 0);
  Stream(mode);
  EXPECT_EQ(Get(), OX_FRAME_OK);
}

// The call's own copy of the handle keeps the camera alive: dropping the
// application's last handle while another thread waits for a frame lets
// that wait finish, and the camera goes away with the call.
TEST_F(StreamingApi, DroppingTheHandleWhileAFrameIsAwaited) {
  Stream(SmallestRaw());
  ASSERT_EQ(Get(), OX_FRAME_OK);
  const std::weak_ptr<OxCamera> watch = camera;
  int result = OX_FRAME_ERROR;
  std::thread waiter(
      [&, handle = camera] { result = OxGetImage(handle, frame.data(), &size, kFrameWaitMs); });
  camera.reset();
  waiter.join();
  EXPECT_EQ(result, OX_FRAME_OK);
  EXPECT_TRUE(watch.expired());
}

TEST_F(StreamingApi, ModeTheCameraDoesNotListFailsToStart) {
  OxFormat unlisted = SmallestRaw();
  unlisted.width = 1000;
  unlisted.height = 1000;
  ASSERT_EQ(OxSetFormat(camera, unlisted), 0);  // the device is only asked on start
  EXPECT_EQ(OxStartStreaming(camera), -1);
  EXPECT_TRUE(log.Contains("Failed to start streaming")) << log.Text();
  EXPECT_TRUE(log.Contains("uvc-source: ")) << log.Text();  // the source's own report
  EXPECT_NE(Get(0), OX_FRAME_OK);
  // The failed pipeline is released by the next stop.
  EXPECT_EQ(OxStopStreaming(camera), 0);
}

// A webcam's 7.5 fps, the 29.97 of NTSC video and 12.5 fps are listed
// with their whole frames per second and streamed at the period the node
// lists, the only one it accepts.
class FractionalRates : public OpenWebcam<ox::virt::VirtualPlatform> {
 protected:
  void SetUp() override {
    std::string error;
    auto owned = ox::virt::LoadBoardText(R"(
uvc-cameras:
  - card: Slow Webcam
    formats:
      - fourcc: YUYV
        frames:
          - {size: 640x480, fps: [7.5, 30000/1001]}
      - fourcc: MJPG
        frames:
          - {size: 640x480, fps: [25/2]}
)",
                                         error, ox::virt::BoardOptions{});
    ASSERT_TRUE(owned) << error;
    InstallAndOpen(std::move(owned));
  }

  // The frame period the node was last set to.
  std::array<uint32_t, 2> NodePeriod() {
    const int fd = board->Open(kWebcam, O_RDWR);
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    EXPECT_EQ(board->Ioctl(fd, VIDIOC_G_PARM, &parameters), 0);
    board->Close(fd);
    const v4l2_fract& period = parameters.parm.capture.timeperframe;
    return {period.numerator, period.denominator};
  }
};

TEST_F(FractionalRates, StreamAtTheExactPeriodTheNodeLists) {
  const std::vector<std::array<int, 4>> listed{
      {OX_IMAGE_FORMAT_YUY2, 640, 480, 7},
      {OX_IMAGE_FORMAT_YUY2, 640, 480, 29},
      {OX_IMAGE_FORMAT_MJPG, 640, 480, 12},
  };
  const std::vector<std::array<uint32_t, 2>> periods{{2, 15}, {1001, 30000}, {2, 25}};
  ASSERT_EQ(formats.size(), listed.size());
  std::vector<uint8_t> frame(640 * 480 * 2);
  int size = 0;
  for (size_t i = 0; i < formats.size(); ++i) {
    const OxFormat& mode = formats[i];
    EXPECT_EQ((std::array<int, 4>{mode.format, mode.width, mode.height, mode.framerate}),
              listed[i]);
    ASSERT_EQ(OxSetFormat(camera, mode), 0);
    ASSERT_EQ(OxStartStreaming(camera), 0) << mode.framerate;
    EXPECT_EQ(NodePeriod(), periods[i]);
    EXPECT_EQ(OxGetImage(camera, frame.data(), frame.size(), &size, kFrameWaitMs), OX_FRAME_OK);
    EXPECT_EQ(OxStopStreaming(camera), 0);
  }
}

TEST_F(FractionalRates, RateTheNodeDoesNotListFailsToStart) {
  OxFormat unlisted = formats.front();
  unlisted.framerate = 8;
  LogCapture log;
  ASSERT_EQ(OxSetFormat(camera, unlisted), 0);
  EXPECT_EQ(OxStartStreaming(camera), -1);
  EXPECT_TRUE(log.Contains("Failed to start streaming")) << log.Text();
  EXPECT_EQ(OxStopStreaming(camera), 0);
}

}  // namespace
