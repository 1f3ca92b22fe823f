// Every board template's ZEPS capture node streams each mode it lists: on
// the boards whose pipeline the library prepares, once the sub-device pads
// are set as that preparation sets them (and not before); on the others
// through the node's own set-up.
#include <gtest/gtest.h>
#include <linux/media-bus-format.h>
#include <linux/videodev2.h>

#include <string>
#include <utility>
#include <vector>

#include "support/BoardTemplate.h"
#include "virtual/media/MediaTestBoard.h"

namespace ox::virt {
namespace {

// A sub-device pad the library's preparation sets to the mode.
struct PreparedPad {
  const char* node;
  uint32_t pad;
};

struct Family {
  const char* name;
  const char* node;
  std::vector<PreparedPad> pads;  // none: the node sets its pipeline up
  const char* rgbPad;             // the ISI channel whose source turns RGB for AR24
};

// The i.MX 93 and 95 walk: the sensor, the CSI-2 receiver, the formatter,
// the crossbar and the ISI channel, each on its sink (the sensor's source).
const std::vector<PreparedPad> kIsiPath = {{"/dev/v4l-subdev0", 0},
                                           {"/dev/v4l-subdev1", 0},
                                           {"/dev/v4l-subdev2", 0},
                                           {"/dev/v4l-subdev3", 0},
                                           {"/dev/v4l-subdev4", 0}};

// The families whose pipeline the library prepares.
const Family kPreparedFamilies[] = {
    {"imx95", "/dev/video0", kIsiPath, "/dev/v4l-subdev4"},
    {"imx93", "/dev/video0", kIsiPath, "/dev/v4l-subdev4"},
    {"imx8mm",
     "/dev/video0",
     {{"/dev/v4l-subdev0", 0}, {"/dev/v4l-subdev1", 0}, {"/dev/v4l-subdev2", 0}},
     nullptr},
    {"rpi5",
     "/dev/video0",
     {{"/dev/v4l-subdev0", 0}, {"/dev/v4l-subdev1", 0}, {"/dev/v4l-subdev1", 1}},
     nullptr},
};

// The families whose capture node sets its pipeline up.
const Family kSelfConfiguringFamilies[] = {
    {"default", "/dev/video8", {}, nullptr}, {"ti", "/dev/video0", {}, nullptr},
    {"jetson", "/dev/video0", {}, nullptr},  {"ipu6", "/dev/video0", {}, nullptr},
    {"rpi4", "/dev/video0", {}, nullptr},    {"imx6s", "/dev/video0", {}, nullptr},
};

struct Mode {
  uint32_t fourcc;
  uint32_t width;
  uint32_t height;
};

class TemplateCaptureTest : public ::testing::TestWithParam<Family> {
 protected:
  MediaBoard media{TemplateText(GetParam().name)};

  uint32_t BufferType(int fd) {
    v4l2_capability capability{};
    EXPECT_EQ(media.Request(fd, VIDIOC_QUERYCAP, capability), 0);
    return (capability.device_caps & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
               ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
               : V4L2_BUF_TYPE_VIDEO_CAPTURE;
  }

  std::vector<Mode> Modes() {
    std::vector<Mode> modes;
    const int fd = media.Open(GetParam().node);
    v4l2_fmtdesc description{};
    description.type = BufferType(fd);
    for (; media.Request(fd, VIDIOC_ENUM_FMT, description) == 0; ++description.index) {
      v4l2_frmsizeenum size{};
      size.pixel_format = description.pixelformat;
      for (; media.Request(fd, VIDIOC_ENUM_FRAMESIZES, size) == 0; ++size.index)
        modes.push_back({description.pixelformat, size.discrete.width, size.discrete.height});
    }
    media.Board().Close(fd);
    return modes;
  }

  // The bus code the library's conversion picks for the pixel format on a
  // ZEPS sensor (UYVY for everything but YUYV).
  static uint32_t SensorCode(uint32_t fourcc) {
    return fourcc == V4L2_PIX_FMT_YUYV ? MEDIA_BUS_FMT_YUYV8_1X16 : MEDIA_BUS_FMT_UYVY8_1X16;
  }

  void Prepare(const Mode& mode) {
    for (const PreparedPad& pad : GetParam().pads)
      ASSERT_EQ(media.SetActiveFormat(pad.node, pad.pad, SensorCode(mode.fourcc), mode.width,
                                      mode.height),
                0)
          << pad.node;
    if (GetParam().rgbPad && mode.fourcc == V4L2_PIX_FMT_ABGR32) {
      ASSERT_EQ(media.SetActiveFormat(GetParam().rgbPad, 1, MEDIA_BUS_FMT_RGB888_1X24, mode.width,
                                      mode.height),
                0);
    }
  }

  // Sets the node to the mode, asks for buffers and starts: 0 or the errno.
  int Stream(const Mode& mode) {
    const int fd = media.Open(GetParam().node);
    const uint32_t type = BufferType(fd);
    v4l2_format format{};
    format.type = type;
    if (type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE) {
      format.fmt.pix_mp.pixelformat = mode.fourcc;
      format.fmt.pix_mp.width = mode.width;
      format.fmt.pix_mp.height = mode.height;
    } else {
      format.fmt.pix.pixelformat = mode.fourcc;
      format.fmt.pix.width = mode.width;
      format.fmt.pix.height = mode.height;
    }
    v4l2_requestbuffers buffers{};
    buffers.count = 2;
    buffers.type = type;
    buffers.memory = V4L2_MEMORY_MMAP;
    int on = static_cast<int>(type);
    int result = media.Request(fd, VIDIOC_S_FMT, format);
    if (result == 0) result = media.Request(fd, VIDIOC_REQBUFS, buffers);
    if (result == 0) result = media.Request(fd, VIDIOC_STREAMON, on);
    media.Board().Close(fd);
    return result;
  }
};

TEST_P(TemplateCaptureTest, EveryListedModeStreams) {
  const std::vector<Mode> modes = Modes();
  ASSERT_GE(modes.size(), 2u);
  for (const Mode& mode : modes) {
    Prepare(mode);
    EXPECT_EQ(Stream(mode), 0) << std::string(reinterpret_cast<const char*>(&mode.fourcc), 4) << " "
                               << mode.width << "x" << mode.height;
  }
}

using PreparedTemplateCaptureTest = TemplateCaptureTest;

TEST_P(PreparedTemplateCaptureTest, AModeThePadsWereNotSetForIsRefused) {
  // The power-up pipeline carries the largest mode; the last listed differs.
  const std::vector<Mode> modes = Modes();
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(Stream(modes.back()), EPIPE);
}

std::string FamilyName(const ::testing::TestParamInfo<Family>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Prepared, TemplateCaptureTest, ::testing::ValuesIn(kPreparedFamilies),
                         FamilyName);
INSTANTIATE_TEST_SUITE_P(SelfConfiguring, TemplateCaptureTest,
                         ::testing::ValuesIn(kSelfConfiguringFamilies), FamilyName);
INSTANTIATE_TEST_SUITE_P(Prepared, PreparedTemplateCaptureTest,
                         ::testing::ValuesIn(kPreparedFamilies), FamilyName);

}  // namespace
}  // namespace ox::virt
