// Frames of a MIPI board's capture node: DMA-buf memory over the node's
// exported buffers, the same pictures as in system memory, descriptors
// that do not pile up, and a stream start the pipeline refuses.
#include <fcntl.h>
#include <gst/allocators/gstdmabuf.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/SubdevApi.h"
#include "support/BoardTemplate.h"
#include "support/OpenDescriptors.h"
#include "virtual/Board.h"
#include "virtual/gst/OxVirtualSrc.h"
#include "virtual/gst/SourcePipeline.h"
#include "virtual/gst/TestPicture.h"

namespace ox::virt {
namespace {

// The i.MX 95 template's first ISI channel, fed by its ZEPS module.
constexpr const char* kNode = "/dev/video0";

std::string Source(const std::string& caps) {
  return std::string("oxvirtualsrc is-live=false device=") + kNode + " ! " + caps;
}

constexpr const char* kYuyv1080 = "video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1";

class DmabufFramesTest : public ::testing::Test {
 protected:
  // Each test installs a newly loaded i.MX 95 board, so a format set by one test, such as the RGB
  // output below, is not seen by the next.
  void SetUp() override { Install(TemplateText("imx95")); }

  // Install is static so that a test can replace the board after SetUp, as
  // UvcFramesStayInSystemMemory does; an ASSERT failing in here returns only from Install, not
  // from the calling test.
  static void Install(const std::string& text) {
    std::string error;
    auto board = LoadBoardText(text, error, BoardOptions{});
    ASSERT_TRUE(board) << error;
    platform::Install(std::move(board));
    ASSERT_TRUE(RegisterVirtualSource());
  }
};

// The bytes of a descriptor as a client maps them.
std::string MappedBytes(int fd, size_t size) {
  // mmap holds its own reference to the file, so the copy can be closed at once and the memory's
  // own descriptor is never closed here.
  const int copy = dup(fd);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, copy, 0);
  close(copy);
  // A failed map yields an empty string, which never equals a painted frame, so the comparison
  // fails instead of reading bad memory.
  if (mapped == MAP_FAILED) return "";
  std::string bytes(static_cast<const char*>(mapped), size);
  munmap(mapped, size);
  return bytes;
}

// Frame `number` painted into system memory.
std::string PaintedBytes(GstCaps* caps, uint64_t number) {
  // This rebuilds the expected picture from the sample's caps alone; the test expects the node's
  // buffer to hold exactly these bytes for the same frame number.
  GstVideoInfo info;
  gst_video_info_from_caps(&info, caps);
  TestPicture picture(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_INFO_WIDTH(&info),
                      GST_VIDEO_INFO_HEIGHT(&info));
  g_autoptr(GstBuffer) buffer =
      gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstVideoFrame frame;
  gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE);
  picture.Paint(frame, number);
  gst_video_frame_unmap(&frame);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_READ);
  std::string bytes(reinterpret_cast<const char*>(map.data), map.size);
  gst_buffer_unmap(buffer, &map);
  return bytes;
}

TEST_F(DmabufFramesTest, FramesAreTheNodesBuffersAsDmabufWithThePaintedPicture) {
  // Each format is pulled three times, so more than one of the node's buffers is compared.
  for (const char* caps : {kYuyv1080, "video/x-raw,format=BGRA,width=1920,height=1080"}) {
    // BGRA needs the channel's RGB output, as the library's set-up does.
    if (std::string(caps).find("BGRA") != std::string::npos) {
      const int isi = platform::Current().Open("/dev/v4l-subdev4", O_RDWR);
      uapi::SubdevFormat rgb{};
      rgb.which = V4L2_SUBDEV_FORMAT_ACTIVE;
      rgb.pad = 1;
      rgb.format.code = MEDIA_BUS_FMT_RGB888_1X24;
      ASSERT_EQ(platform::Current().Ioctl(isi, VIDIOC_SUBDEV_S_FMT, &rgb), 0);
      platform::Current().Close(isi);
    }
    Pipeline pipeline(Source(caps));
    ASSERT_NE(pipeline.pipeline, nullptr) << pipeline.parseError;
    ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
    for (int i = 0; i < 3; ++i) {
      g_autoptr(GstSample) sample = pipeline.Pull();
      ASSERT_NE(sample, nullptr) << pipeline.Error();
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      GstMemory* memory = gst_buffer_peek_memory(buffer, 0);
      ASSERT_TRUE(gst_is_dmabuf_memory(memory)) << caps;
      const int fd = gst_dmabuf_memory_get_fd(memory);
      ASSERT_GE(fd, 0);
      // The buffer offset serves as the frame number. EXPECT_TRUE on == keeps a failure from
      // printing both strings, which for 1920x1080 YUY2 are 1920*1080*2 = 4,147,200 bytes each.
      EXPECT_TRUE(MappedBytes(fd, gst_buffer_get_size(buffer)) ==
                  PaintedBytes(gst_sample_get_caps(sample), GST_BUFFER_OFFSET(buffer)))
          << caps << " frame " << GST_BUFFER_OFFSET(buffer);
    }
  }
}

TEST_F(DmabufFramesTest, DescriptorsDoNotPileUpOverFramesAndRestarts) {
  // One run first: GStreamer's own descriptors (its thread pools) are made once.
  {
    // The warm-up pipeline is destroyed at the end of this block, before the baseline is counted.
    Pipeline warm(Source(kYuyv1080));
    ASSERT_NE(warm.Play(), GST_STATE_CHANGE_FAILURE);
    g_autoptr(GstSample) sample = warm.Pull();
    ASSERT_NE(sample, nullptr);
  }
  // Five runs of 40 frames each make 200 frames. The count must match the baseline, so every
  // descriptor a run opens, including the exported buffers, is closed when its pipeline is
  // destroyed.
  const size_t before = OpenDescriptors();
  for (int cycle = 0; cycle < 5; ++cycle) {
    Pipeline pipeline(Source(kYuyv1080));
    ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
    for (int i = 0; i < 40; ++i) {
      g_autoptr(GstSample) sample = pipeline.Pull();
      ASSERT_NE(sample, nullptr) << pipeline.Error();
    }
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(DmabufFramesTest, AFrameHeldDownstreamKeepsItsMemory) {
  Pipeline pipeline(Source(kYuyv1080));
  ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
  g_autoptr(GstSample) held = pipeline.Pull();
  ASSERT_NE(held, nullptr);
  GstBuffer* buffer = gst_sample_get_buffer(held);
  // The descriptor belongs to the memory, and the held sample keeps that memory alive.
  const int fd = gst_dmabuf_memory_get_fd(gst_buffer_peek_memory(buffer, 0));
  const std::string first = MappedBytes(fd, gst_buffer_get_size(buffer));
  // Many more frames than the node has buffers pass while this one is held.
  for (int i = 0; i < 20; ++i) {
    g_autoptr(GstSample) sample = pipeline.Pull();
    ASSERT_NE(sample, nullptr) << pipeline.Error();
  }
  // If the node had reused the held buffer for a later frame, its bytes would have changed and
  // this would fail.
  EXPECT_TRUE(MappedBytes(fd, gst_buffer_get_size(buffer)) == first);
}

TEST_F(DmabufFramesTest, AModeThePadsWereNotSetForFailsAtStreamStart) {
  // The template's pads were not set for 1280x720 at 60/1, so parsing succeeds and the failure
  // only comes when the stream starts.
  Pipeline pipeline(Source("video/x-raw,format=YUY2,width=1280,height=720,framerate=60/1"));
  ASSERT_NE(pipeline.pipeline, nullptr);
  // The return value is ignored, because the error is checked on the bus instead of in the state
  // change result.
  pipeline.Play();
  EXPECT_NE(pipeline.Error().find("VIDIOC_STREAMON"), std::string::npos);
  // A tenth of a second is allowed for a frame, and none may arrive after the failed start.
  EXPECT_EQ(gst_app_sink_try_pull_sample(GST_APP_SINK(pipeline.sink), GST_SECOND / 10), nullptr);
}

TEST_F(DmabufFramesTest, UvcFramesStayInSystemMemory) {
  // This replaces the board installed by SetUp with the default template, whose /dev/video0 is a
  // USB camera rather than an ISI channel.
  Install(TemplateText("default"));
  Pipeline pipeline("oxvirtualsrc is-live=false device=/dev/video0 ! video/x-raw,format=YUY2");
  ASSERT_NE(pipeline.Play(), GST_STATE_CHANGE_FAILURE);
  g_autoptr(GstSample) sample = pipeline.Pull();
  ASSERT_NE(sample, nullptr) << pipeline.Error();
  EXPECT_FALSE(gst_is_dmabuf_memory(gst_buffer_peek_memory(gst_sample_get_buffer(sample), 0)));
}

}  // namespace
}  // namespace ox::virt
