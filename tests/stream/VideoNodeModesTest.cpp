// The modes of a capture node as read from the virtual board's uvcvideo
// node: every format, size and interval in the driver's order, with the
// frame period exactly as the driver gives it.
#include "stream/VideoNodeModes.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/UniqueFd.h"
#include "support/ForwardingPlatform.h"
#include "virtual/Board.h"

namespace ox::stream {
namespace {

constexpr const char* kBoard = R"(
uvc-cameras:
  - card: Modes Camera
    formats:
      - fourcc: YUYV
        frames:
          - {size: 640x480, fps: [30, 7.5]}
          - {size: 1280x720, fps: [10]}
      - fourcc: MJPG
        frames:
          - {size: 1920x1080, fps: [30]}
)";

// The board, with one enumeration request failing once at one index, as a
// driver whose device stops answering for a moment.
class OneFailure : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  void Arm(unsigned long failing, uint32_t atIndex, int withError) {
    request = failing;
    index = atIndex;
    error = withError;
  }
  int Ioctl(int fd, unsigned long asked, void* argument) override {
    // Every enumeration request starts with its index.
    if (asked == request && *static_cast<uint32_t*>(argument) == index) {
      request = 0;
      errno = error;
      return -1;
    }
    return ForwardingPlatform::Ioctl(fd, asked, argument);
  }

 private:
  unsigned long request = 0;
  uint32_t index = 0;
  int error = 0;
};

class VideoNodeModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto owned = ox::virt::LoadBoardText(kBoard, error, ox::virt::BoardOptions{});
    ASSERT_TRUE(owned) << error;
    board = owned.get();
    auto wrapper = std::make_unique<OneFailure>(std::move(owned));
    faults = wrapper.get();
    ox::platform::Install(std::move(wrapper));
    node.reset(ox::platform::Current().Open("/dev/video0", O_RDWR | O_NONBLOCK));
    ASSERT_TRUE(node.isValid());
  }

  ox::virt::VirtualPlatform* board = nullptr;
  OneFailure* faults = nullptr;
  ox::platform::UniqueFd node;
};

TEST_F(VideoNodeModesTest, ListsEveryModeInTheDriversOrderWithItsExactPeriod) {
  std::vector<VideoNodeMode> modes(3);  // replaced, not appended to
  ASSERT_EQ(ReadVideoNodeModes(node.get(), modes), 0);
  using Row = std::array<uint32_t, 5>;  // fourcc, width, height, period
  std::vector<Row> read;
  for (const VideoNodeMode& m : modes) {
    read.push_back(
        {m.pixelFormat, m.width, m.height, m.interval.numerator, m.interval.denominator});
  }
  EXPECT_EQ(read, (std::vector<Row>{{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30},
                                    {V4L2_PIX_FMT_YUYV, 640, 480, 2, 15},
                                    {V4L2_PIX_FMT_YUYV, 1280, 720, 1, 10},
                                    {V4L2_PIX_FMT_MJPEG, 1920, 1080, 1, 30}}));
  // The list's entry keeps the whole frames per second.
  const OxFormat slow = ListedFormat(modes[1]);
  EXPECT_EQ(slow.format, OX_IMAGE_FORMAT_YUY2);
  EXPECT_EQ(slow.width, 640);
  EXPECT_EQ(slow.framerate, 7);
}

TEST_F(VideoNodeModesTest, NodeThatDoesNotAnswerHasNoModes) {
  std::vector<VideoNodeMode> modes;
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 1, EIO), 0);  // VIDIOC_QUERYCAP
  EXPECT_EQ(ReadVideoNodeModes(node.get(), modes), -1);
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(ReadVideoNodeModes(-1, modes), -1);
}

// EINVAL ends an enumeration; any other error ends the whole listing as a
// failure, so that a device that stops answering halfway never passes for
// one with fewer modes.
TEST_F(VideoNodeModesTest, ErrorOtherThanTheEndFailsTheListing) {
  struct Case {
    const char* name;
    unsigned long request;
    uint32_t index;
    int error;
    int expected;
    size_t modes;
  };
  const Case cases[] = {
      {"second format", VIDIOC_ENUM_FMT, 1, EIO, -1, 3},
      {"second size", VIDIOC_ENUM_FRAMESIZES, 1, EIO, -1, 2},
      {"second interval", VIDIOC_ENUM_FRAMEINTERVALS, 1, EPIPE, -1, 1},
      {"a format without sizes", VIDIOC_ENUM_FRAMESIZES, 0, EINVAL, 0, 1},
      // Not a failure: the driver lists no intervals; the size comes at rate 0.
      {"a size without intervals", VIDIOC_ENUM_FRAMEINTERVALS, 0, ENOTTY, 0, 3},
  };
  for (const Case& c : cases) {
    faults->Arm(c.request, c.index, c.error);
    std::vector<VideoNodeMode> modes;
    EXPECT_EQ(ReadVideoNodeModes(node.get(), modes), c.expected) << c.name;
    EXPECT_EQ(modes.size(), c.modes) << c.name;
  }
}

// A driver such as vimc's capture: any size of a range, no frame intervals.
class RangeOfSizes : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  int Ioctl(int fd, unsigned long request, void* argument) override {
    if (request == VIDIOC_ENUM_FRAMEINTERVALS) {
      errno = ENOTTY;
      return -1;
    }
    if (request != VIDIOC_ENUM_FRAMESIZES) return ForwardingPlatform::Ioctl(fd, request, argument);
    auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
    if (size.index > 0) {
      errno = EINVAL;
      return -1;
    }
    size.type = V4L2_FRMSIZE_TYPE_CONTINUOUS;
    size.stepwise = {16, 4096, 1, 16, 2160, 1};
    return 0;
  }
};

TEST(VideoNodeModesOfARange, TheLargestSizeStandsForTheRangeAtRateZero) {
  std::string error;
  auto board = ox::virt::LoadBoardText(kBoard, error, ox::virt::BoardOptions{});
  ASSERT_TRUE(board) << error;
  ox::platform::Install(std::make_unique<RangeOfSizes>(std::move(board)));
  const ox::platform::UniqueFd node(ox::platform::Current().Open("/dev/video0", O_RDWR));
  std::vector<VideoNodeMode> modes;
  ASSERT_EQ(ReadVideoNodeModes(node.get(), modes), 0);
  ASSERT_EQ(modes.size(), 2u);
  for (const VideoNodeMode& mode : modes) {
    EXPECT_EQ(mode.width, 4096u);
    EXPECT_EQ(mode.height, 2160u);
    EXPECT_EQ(ListedFormat(mode).framerate, 0);
  }
}

// A format list entry names its mode by whole frames per second; the mode
// it stands for keeps the driver's exact period.
TEST(FindListedMode, FindsTheExactPeriodBehindAWholeRate) {
  const std::vector<VideoNodeMode> modes{
      {V4L2_PIX_FMT_YUYV, 640, 480, {2, 61}},  // 30.5 fps, listed as 30
      {V4L2_PIX_FMT_YUYV, 640, 480, {1, 30}}, {V4L2_PIX_FMT_YUYV, 640, 480, {2, 15}},
      {V4L2_PIX_FMT_YUYV, 640, 480, {0, 1}},  {V4L2_PIX_FMT_MJPEG, 640, 480, {1001, 30000}},
  };
  struct Case {
    OxFormat format;
    const VideoNodeMode* expected;
  };
  const Case cases[] = {
      {{0, 640, 480, 30, OX_IMAGE_FORMAT_YUY2}, &modes[1]},  // exactly 30 before 30.5
      {{0, 640, 480, 7, OX_IMAGE_FORMAT_YUY2}, &modes[2]},
      {{0, 640, 480, 29, OX_IMAGE_FORMAT_MJPG}, &modes[4]},
      {{0, 640, 480, 29, OX_IMAGE_FORMAT_YUY2}, nullptr},
      {{0, 640, 480, 8, OX_IMAGE_FORMAT_YUY2}, nullptr},
      {{0, 1280, 720, 30, OX_IMAGE_FORMAT_YUY2}, nullptr},
      {{0, 640, 480, 0, OX_IMAGE_FORMAT_YUY2}, nullptr},  // a period of 0 has no rate to ask
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindListedMode(modes, c.format), c.expected)
        << c.format.format << " " << c.format.width << "x" << c.format.height << " at "
        << c.format.framerate;
  }
}

TEST(WholeFrameRate, RoundsDown) {
  const std::vector<std::pair<v4l2_fract, uint16_t>> cases{
      {{1, 30}, 30}, {{2, 15}, 7}, {{1001, 30000}, 29}, {{2, 25}, 12}, {{0, 30}, 0}};
  for (const auto& [period, rate] : cases) {
    EXPECT_EQ(WholeFrameRate(period), rate) << period.numerator << "/" << period.denominator;
  }
}

}  // namespace
}  // namespace ox::stream
