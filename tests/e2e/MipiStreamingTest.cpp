// MIPI cameras streaming through the API on every family's board: frames
// copied and frames handed out as DMA-buf descriptors, what the pipeline
// refuses, and descriptors that neither leak nor close someone else's file.
#include <fcntl.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e/MipiBoard.h"
#include "platform/Platform.h"
#include "platform/SubdevApi.h"
#include "support/BoardTemplate.h"
#include "support/OpenDescriptors.h"
#include "virtual/gst/TestPicture.h"

namespace {

constexpr uint16_t kTimeoutMs = 3000;

// The bytes of a raw frame of `format`.
size_t FrameSize(const OxFormat& format) {
  const size_t pixels = size_t{format.width} * format.height;
  switch (format.format) {
    case OX_IMAGE_FORMAT_BGRA:
    case OX_IMAGE_FORMAT_BGRX: return pixels * 4;
    case OX_IMAGE_FORMAT_NV12: return pixels * 3 / 2;
    default: return pixels * 2;
  }
}

// The first `size` bytes of a frame's descriptor, as a client maps them.
std::string MappedFrame(int fd, size_t size) {
  const off_t end = lseek(fd, 0, SEEK_END);
  if (end < static_cast<off_t>(size)) return "";
  void* mapped = mmap(nullptr, static_cast<size_t>(end), PROT_READ, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return "";
  std::string bytes(static_cast<const char*>(mapped), size);
  munmap(mapped, static_cast<size_t>(end));
  return bytes;
}

// The number of the virtual camera's frame that `bytes` shows, found among
// the first `frames` it paints; -1 when none matches.
int PictureNumber(const std::string& bytes, const OxFormat& format, GstVideoFormat videoFormat,
                  int frames) {
  GstVideoInfo info;
  gst_video_info_set_format(&info, videoFormat, format.width, format.height);
  const ox::virt::TestPicture picture(videoFormat, format.width, format.height);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  int found = -1;
  for (int number = 0; number < frames && found < 0; ++number) {
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE)) break;
    picture.Paint(frame, static_cast<uint64_t>(number));
    gst_video_frame_unmap(&frame);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    if (map.size == bytes.size() && std::memcmp(map.data, bytes.data(), map.size) == 0)
      found = number;
    gst_buffer_unmap(buffer, &map);
  }
  gst_buffer_unref(buffer);
  return found;
}

struct StreamingFamily {
  const char* board;
};

void PrintTo(const StreamingFamily& family, std::ostream* out) {
  *out << family.board;
}

const StreamingFamily kStreamingFamilies[] = {{"ti"},     {"imx95"}, {"imx93"}, {"imx8mm"},
                                              {"imx8mp"}, {"imx6s"}, {"rpi4"},  {"rpi5"},
                                              {"ipu6"},   {"jetson"}};

class MipiFamilyStreamingTest : public MipiBoard,
                                public testing::WithParamInterface<StreamingFamily> {};

TEST_P(MipiFamilyStreamingTest, DeliversWholeFramesOfTheModeSet) {
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat(GetParam().board));
  ASSERT_EQ(OxStartStreaming(camera), 0) << log.Text();
  std::vector<uint8_t> frame(FrameSize(format));
  for (int i = 0; i < 3; ++i) {
    int size = 0;
    ASSERT_EQ(OxGetImage(camera, frame.data(), frame.size(), &size, kTimeoutMs), OX_FRAME_OK)
        << log.Text();
    EXPECT_EQ(static_cast<size_t>(size), FrameSize(format));
  }
  EXPECT_EQ(OxStopStreaming(camera), 0);
  // The pipeline went with the stop: the next start needs a format.
  EXPECT_EQ(OxStartStreaming(camera), -1);
  EXPECT_TRUE(log.Logged("error", "StartStreaming",
                         "Pipeline not initialized, please call OxSetFormat first"));
}

INSTANTIATE_TEST_SUITE_P(Boards, MipiFamilyStreamingTest, testing::ValuesIn(kStreamingFamilies),
                         [](const testing::TestParamInfo<StreamingFamily>& info) {
                           return std::string(info.param.board);
                         });

using MipiDmabufTest = MipiBoard;

TEST_F(MipiDmabufTest, DescriptorAndCopyShowTheCamerasOwnFrames) {
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat("imx95"));
  ASSERT_EQ(format.format, OX_IMAGE_FORMAT_YUY2);
  ASSERT_EQ(OxStartStreaming(camera), 0) << log.Text();
  int fd = -1;
  ASSERT_EQ(OxGetImageFd(camera, &fd, kTimeoutMs), OX_FRAME_OK) << log.Text();
  const std::string throughDescriptor = MappedFrame(fd, FrameSize(format));
  EXPECT_EQ(OxReleaseImageFd(camera, fd), 0);
  std::string copied(FrameSize(format), '\0');
  int size = 0;
  ASSERT_EQ(OxGetImage(camera, reinterpret_cast<uint8_t*>(copied.data()), copied.size(), &size,
                       kTimeoutMs),
            OX_FRAME_OK);
  OxStopStreaming(camera);

  // Both are pictures the camera painted, the copy a later one.
  constexpr int kFramesLookedAt = 900;  // 15 s at 60 fps
  const int described =
      PictureNumber(throughDescriptor, format, GST_VIDEO_FORMAT_YUY2, kFramesLookedAt);
  const int copy = PictureNumber(copied, format, GST_VIDEO_FORMAT_YUY2, kFramesLookedAt);
  EXPECT_GE(described, 0);
  EXPECT_GT(copy, described);
}

TEST_F(MipiDmabufTest, SystemMemoryFramesAreNotHandedOutAsDescriptors) {
  // The Jetson converters deliver system memory.
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat("jetson"));
  ASSERT_EQ(OxStartStreaming(camera), 0) << log.Text();
  int fd = 12345;
  EXPECT_EQ(OxGetImageFd(camera, &fd, kTimeoutMs), OX_FRAME_ERROR);
  EXPECT_TRUE(log.Logged("warning", "GetImageFd",
                         "Buffer is not dmabuf - consider using GetImage() instead"))
      << log.Text();
  std::vector<uint8_t> frame(FrameSize(format));
  int size = 0;
  EXPECT_EQ(OxGetImage(camera, frame.data(), frame.size(), &size, kTimeoutMs), OX_FRAME_OK);
}

TEST_F(MipiDmabufTest, OnlyDescriptorsHandedOutAndNotGivenBackAreClosed) {
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat("imx95"));
  ASSERT_EQ(OxStartStreaming(camera), 0);
  EXPECT_EQ(OxReleaseImageFd(camera, 0), -1);
  EXPECT_TRUE(log.Logged("error", "ReleaseImageFd", "Invalid dmaBufferFd "));

  // A file of the caller's that the streamer never handed out stays open.
  const int own = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(OxReleaseImageFd(camera, own), -1);
  EXPECT_NE(fcntl(own, F_GETFD), -1);

  int fd = -1;
  ASSERT_EQ(OxGetImageFd(camera, &fd, kTimeoutMs), OX_FRAME_OK);
  EXPECT_EQ(OxReleaseImageFd(camera, fd), 0);
  // Given back twice, after its number went to another file: refused, and
  // that file stays open.
  const int reused = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(OxReleaseImageFd(camera, fd), -1);
  EXPECT_NE(fcntl(reused, F_GETFD), -1);
  close(reused);
  close(own);
}

// Without a watch that keeps every element the library made alive.
class MipiDescriptorCountTest : public MipiBoard {
 protected:
  std::unique_ptr<ox::platform::Platform> Wrapped(
      std::unique_ptr<ox::virt::VirtualPlatform> loaded) override {
    return loaded;
  }
};

TEST_F(MipiDescriptorCountTest, NoDescriptorIsLeftBehind) {
  // A small, fast mode, so that a thousand frames come quickly.
  ASSERT_NO_FATAL_FAILURE(OpenFirstCamera(
      Replaced(TemplateText("imx95"), "sizes: [1280x720]\n                fps: [60]",
               "sizes: [320x240]\n                fps: [1000]")));
  ASSERT_EQ(format.width, 320);
  size_t before = 0;
  // The first start leaves what GStreamer keeps for the process (its
  // clock, its thread pools); every later one nothing.
  for (int start = 0; start < 4; ++start) {
    if (start == 1) before = OpenDescriptors();
    ASSERT_EQ(OxSetFormat(camera, format), 0);
    ASSERT_EQ(OxStartStreaming(camera), 0) << log.Text();
    for (int i = 0; i < 1000; ++i) {
      int fd = -1;
      ASSERT_EQ(OxGetImageFd(camera, &fd, kTimeoutMs), OX_FRAME_OK) << i;
      ASSERT_EQ(OxReleaseImageFd(camera, fd), 0) << i;
    }
    ASSERT_EQ(OxStopStreaming(camera), 0);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

using MipiRefusalTest = MipiBoard;

TEST_F(MipiRefusalTest, AModeOfAFractionalRateIsAskedForAtItsExactPeriod) {
  // 7.5 frames per second, listed as 7.
  ASSERT_NO_FATAL_FAILURE(
      SetFirstFormat(Replaced(TemplateText("ti"), "fps: [60, 30]", "fps: [7.5]")));
  ASSERT_EQ(format.framerate, 7);
  EXPECT_EQ(OxStartStreaming(camera), 0) << log.Text();
}

TEST_F(MipiRefusalTest, AFormatSetWithoutListingFirstIsPreparedAllTheSame) {
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  InstallBoardFile("imx95.yaml");
  std::vector<std::string> names;
  ASSERT_GE(OxDiscoverCameraDevices(names), 1);
  camera = OxInitialCameraDevice(0);
  ASSERT_EQ(OxOpen(camera), 0);
  OxFormat known{};
  known.width = 1280;
  known.height = 720;
  known.framerate = 60;
  known.format = OX_IMAGE_FORMAT_YUY2;
  ASSERT_EQ(OxSetFormat(camera, known), 0);
  EXPECT_EQ(OxStartStreaming(camera), 0) << log.Text();
}

TEST_F(MipiRefusalTest, StopWithoutStartSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenFirstCamera("imx95"));
  EXPECT_EQ(OxStopStreaming(camera), -1);
  EXPECT_TRUE(log.Logged("warning", "StopStreaming", "Pipeline not initialized (already stopped)"));
  int fd = -1;
  EXPECT_EQ(OxGetImageFd(camera, &fd, 0), OX_FRAME_ERROR);
  EXPECT_TRUE(log.Logged("error", "GetImageFd", "Pipeline not initialized"));
}

TEST_F(MipiRefusalTest, PadsChangedBehindTheCamerasBackStopTheStart) {
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat("imx95"));
  // Another program sets the receiver's output to another size.
  v4l2_mbus_framefmt other = Subdev("csidev-4ad30000.csi").ActiveFormat(0, 0);
  other.width = 640;
  other.height = 480;
  ox::uapi::SubdevFormat request{};
  request.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  request.pad = 0;
  request.format = other;
  auto& platform = ox::platform::Current();
  const int node = platform.Open(NodeOf("csidev-4ad30000.csi"), O_RDWR);
  ASSERT_GE(node, 0);
  ASSERT_EQ(platform.Ioctl(node, VIDIOC_SUBDEV_S_FMT, &request), 0);
  platform.Close(node);
  EXPECT_EQ(OxStartStreaming(camera), -1);
  EXPECT_TRUE(log.Logged("error", "StartStreaming", "Failed to start streaming")) << log.Text();
  // Setting the format again prepares the pads anew.
  ASSERT_EQ(OxSetFormat(camera, format), 0);
  EXPECT_EQ(OxStartStreaming(camera), 0) << log.Text();
}

TEST_F(MipiRefusalTest, AModeTheSensorDoesNotOfferDoesNotStream) {
  ASSERT_NO_FATAL_FAILURE(OpenFirstCamera("ti"));
  const size_t before = OpenDescriptors();
  format.width = 1234;
  format.height = 567;
  OxSetFormat(camera, format);
  EXPECT_EQ(OxStartStreaming(camera), -1);
  OxStopStreaming(camera);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace

namespace {

using MipiVanishingNodeTest = MipiBoard;

TEST_F(MipiVanishingNodeTest, FramesStopAndTheStreamStillStops) {
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat("imx95"));
  ASSERT_EQ(OxStartStreaming(camera), 0) << log.Text();
  std::vector<uint8_t> frame(FrameSize(format));
  int size = 0;
  ASSERT_EQ(OxGetImage(camera, frame.data(), frame.size(), &size, kTimeoutMs), OX_FRAME_OK);
  // The capture node goes away under the running stream: every request
  // on it now fails as on a device that was removed.
  board->FailNextIoctls(camera->Info().devicePath, 1000000, ENODEV);
  board->RemovePath(camera->Info().devicePath);
  int result = OX_FRAME_OK;
  for (int i = 0; i < 10 && result == OX_FRAME_OK; ++i)
    result = OxGetImage(camera, frame.data(), frame.size(), &size, 500);
  EXPECT_NE(result, OX_FRAME_OK);
  OxStopStreaming(camera);
  EXPECT_EQ(OxClose(camera), 0);
}

}  // namespace
