// The pipeline each board family's ZEPS module is captured with: its
// elements, their properties and caps, and the sub-device pad formats a
// format change leaves behind.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "e2e/MipiBoard.h"
#include "support/BoardTemplate.h"

namespace {

// The source, caps filter and appsink chain used by every family in kFamilies except ipu6.
const std::vector<Link> kCaptureChain = {
    {"v4l2src", "mipi-source"}, {"capsfilter", "capsfilter"}, {"appsink", "sink"}};

struct Family {
  const char* board;
  std::vector<Link> chain;
};

// Gives gtest the board name for the parameter in its output instead of the struct's raw bytes.
void PrintTo(const Family& family, std::ostream* out) {
  *out << family.board;
}

const Family kFamilies[] = {
    {"ti", kCaptureChain},
    {"imx95", kCaptureChain},
    {"imx93", kCaptureChain},
    {"imx8mm", kCaptureChain},
    {"imx8mp", kCaptureChain},
    {"imx6s", kCaptureChain},
    {"rpi4", kCaptureChain},
    {"rpi5", kCaptureChain},
    {"ipu6",
     {{"icamerasrc", "mipi-icamerasrc"}, {"capsfilter", "capsfilter"}, {"appsink", "sink"}}},
};

// The MipiBoard fixture combined with a parameter, so each family runs as its own TEST_P case.
class MipiPipelineTest : public MipiBoard, public testing::WithParamInterface<Family> {};

TEST_P(MipiPipelineTest, CapturesThroughTheBoardsChain) {
  const Family& family = GetParam();
  // SetFirstFormat opens the camera and sets its first listed format, which builds the pipeline.
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat(family.board));
  GstElement* sink = watch->LastMade("appsink");
  ASSERT_TRUE(sink);
  // The pipeline is found as the parent of the last appsink the library made.
  GstElement* pipeline = GST_ELEMENT(GST_OBJECT_PARENT(sink));
  ASSERT_TRUE(pipeline);
  EXPECT_STREQ(GST_OBJECT_NAME(pipeline), "mipi-m_pipeline");
  // Chain walks sink pads back from the appsink, so the list is compared from source to sink.
  EXPECT_EQ(Chain(sink), family.chain);

  guint maxBuffers = 0;
  // The starting values are the opposite of the expected ones, so a property read that leaves them
  // untouched fails.
  gboolean drop = FALSE, sync = TRUE;
  g_object_get(sink, "max-buffers", &maxBuffers, "drop", &drop, "sync", &sync, nullptr);
  EXPECT_EQ(maxBuffers, 2u);
  EXPECT_TRUE(drop);
  EXPECT_FALSE(sync);

  // The source is looked up by the chain's first factory, which is icamerasrc on ipu6 and v4l2src
  // elsewhere.
  GstElement* source = watch->LastMade(family.chain.front().factory);
  ASSERT_TRUE(source);
  // icamerasrc selects its camera by an integer index, while v4l2src takes the capture node's
  // path.
  if (family.chain.front().factory == "icamerasrc") {
    // The template's sensor file lists its one module first.
    gint deviceName = -1;
    g_object_get(source, "device-name", &deviceName, nullptr);
    EXPECT_EQ(deviceName, 0);
  } else {
    gchar* device = nullptr;
    g_object_get(source, "device", &device, nullptr);
    EXPECT_STREQ(device, camera->Info().devicePath.c_str());
    // g_object_get hands back a copy of the string, which the caller frees.
    g_free(device);
  }

  GstCaps* caps = nullptr;
  // The caps are returned with a reference, which is dropped after they are printed.
  g_object_get(watch->LastMade("capsfilter"), "caps", &caps, nullptr);
  ASSERT_TRUE(caps);
  gchar* text = gst_caps_to_string(caps);
  // ExpectedCaps builds the text from the chosen format without the library, so the two are
  // compared independently.
  EXPECT_EQ(text, ExpectedCaps());
  g_free(text);
  gst_caps_unref(caps);
}

INSTANTIATE_TEST_SUITE_P(Boards, MipiPipelineTest, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& info) {
                           return std::string(info.param.board);
                         });

// The pads a board's set-up reaches: (entity, pad), the sensor's first.
struct PreparedPads {
  const char* board;
  std::vector<std::pair<std::string, uint32_t>> pads;
};

void PrintTo(const PreparedPads& prepared, std::ostream* out) {
  *out << prepared.board;
}

// Each board's pads from the sensor along the route: sensor, CSI receiver and capture side on
// imx8mm; sensor and csi2 on rpi5.
const PreparedPads kPreparedPads[] = {
    {"imx8mm", {{"zeps 1-0048", 0}, {"csis-32e30000.mipi-csi", 0}, {"csi", 0}}},
    {"rpi5", {{"zeps 4-0048", 0}, {"csi2", 0}}},
};

class MipiPadFormatTest : public MipiBoard, public testing::WithParamInterface<PreparedPads> {};

TEST_P(MipiPadFormatTest, SettingAFormatCarriesItFromTheSensorAlongThePipeline) {
  const PreparedPads& prepared = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenFirstCamera(prepared.board));
  // The smallest mode: the pads power up at the largest, so a set-up that
  // touched nothing would leave them at another size.
  std::vector<OxFormat> formats;
  ASSERT_EQ(OxGetFormatList(camera, formats), 0);
  // Keeps the narrowest listed mode, so the pads must change away from their power-up size.
  for (const OxFormat& each : formats) {
    if (each.width < format.width) format = each;
  }
  // If the sensor pad held, say, "1920x1080/..." and the smallest mode were 640 wide, this passes
  // because the text does not start with "640x".
  ASSERT_NE(FormatOf(prepared.pads.front().first, prepared.pads.front().second, 0)
                .rfind(std::to_string(format.width) + "x", 0),
            0u)
      << "the sensor already holds the mode";
  ASSERT_EQ(OxSetFormat(camera, format), 0) << log.Text();
  const auto& [sensor, sensorPad] = prepared.pads.front();
  const std::string sensorFormat = FormatOf(sensor, sensorPad, 0);
  // The sensor pad's size, the part before '/', must equal the chosen width and height.
  EXPECT_EQ(sensorFormat.substr(0, sensorFormat.find('/')),
            std::to_string(format.width) + "x" + std::to_string(format.height));
  // Every pad, the sensor's included, must hold the sensor's full text, media bus code after '/'
  // as well.
  for (const auto& [entity, pad] : prepared.pads)
    EXPECT_EQ(FormatOf(entity, pad, 0), sensorFormat) << entity << " pad " << pad;
}

INSTANTIATE_TEST_SUITE_P(Boards, MipiPadFormatTest, testing::ValuesIn(kPreparedPads),
                         [](const testing::TestParamInfo<PreparedPads>& info) {
                           return std::string(info.param.board);
                         });

}  // namespace

namespace {

// The caps text of the element named `name` of the pipeline.
std::string FilterCaps(GstElement* pipeline, const char* name) {
  // The element is returned with a reference and released once its caps are read.
  GstElement* filter = gst_bin_get_by_name(GST_BIN(pipeline), name);
  // A missing element or unset caps gives "", so the comparison fails with a readable difference.
  if (!filter) return "";
  GstCaps* caps = nullptr;
  g_object_get(filter, "caps", &caps, nullptr);
  gst_object_unref(filter);
  if (!caps) return "";
  gchar* text = gst_caps_to_string(caps);
  std::string result = text;
  g_free(text);
  gst_caps_unref(caps);
  return result;
}

class JetsonPipelineTest : public MipiBoard {
 protected:
  GstElement* Pipeline() const {
    // The pipeline is the parent of the most recent appsink.
    return GST_ELEMENT(GST_OBJECT_PARENT(watch->LastMade("appsink")));
  }
};

TEST_F(JetsonPipelineTest, AWidthTheSourceTakesStaysInDeviceMemoryUntilOneConverter) {
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat("jetson"));
  // The template's first format has a width that is a multiple of 64, which is the case this test
  // covers.
  ASSERT_EQ(format.width % 64, 0);
  EXPECT_EQ(Chain(watch->LastMade("appsink")),
            (std::vector<Link>{{"nvv4l2camerasrc", "nvv4l2camerasrc"},
                               {"capsfilter", "capsfilter"},
                               {"nvvidconv", "nvvidconv_cpu"},
                               {"capsfilter", "capsfilter_cpu"},
                               {"appsink", "sink"}}));
  const std::string size = ", width=(int)" + std::to_string(format.width) + ", height=(int)" +
                           std::to_string(format.height);
  // The source's filter keeps device memory (NVMM) with the full size and rate, and one converter
  // brings frames to system memory.
  EXPECT_EQ(FilterCaps(Pipeline(), "capsfilter"), "video/x-raw(memory:NVMM), format=(string)UYVY" +
                                                      size + ", framerate=(fraction)" +
                                                      std::to_string(format.framerate) + "/1");
  // The filter after the converter fixes only the pixel format.
  EXPECT_EQ(FilterCaps(Pipeline(), "capsfilter_cpu"), "video/x-raw, format=(string)UYVY");
}

TEST_F(JetsonPipelineTest, AnyOtherWidthIsCapturedBySystemMemoryAndConvertedTwice) {
  // The size list is replaced by a single 1296x972 mode; 1296 / 64 = 20.25, so the width is not a
  // multiple of 64.
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat(Replaced(
      TemplateText("jetson"), "sizes: [1920x1080, 1280x720, 640x480]", "sizes: [1296x972]")));
  ASSERT_EQ(format.width, 1296);
  // Capture goes through v4l2src in system memory, one converter into NVMM, and a second converter
  // back out.
  EXPECT_EQ(Chain(watch->LastMade("appsink")), (std::vector<Link>{{"v4l2src", "v4l2src"},
                                                                  {"capsfilter", "capsfilter"},
                                                                  {"nvvidconv", "nvvidconv_nvmm"},
                                                                  {"capsfilter", "capsfilter_nvmm"},
                                                                  {"nvvidconv", "nvvidconv_cpu"},
                                                                  {"capsfilter", "capsfilter_cpu"},
                                                                  {"appsink", "sink"}}));
  EXPECT_EQ(FilterCaps(Pipeline(), "capsfilter_nvmm"),
            "video/x-raw(memory:NVMM), format=(string)UYVY");
}

using Imx95FormatTest = MipiBoard;

TEST_F(Imx95FormatTest, EverySensorModeInEveryPixelFormatOfTheCaptureNode) {
  ASSERT_NO_FATAL_FAILURE(OpenFirstCamera("imx95"));
  std::vector<OxFormat> formats;
  ASSERT_EQ(OxGetFormatList(camera, formats), 0);
  std::vector<std::string> listed;
  // Each format is written as "format:WxH@fps", so order and every field are compared together.
  for (const OxFormat& each : formats) {
    listed.push_back(std::to_string(each.format) + ":" + std::to_string(each.width) + "x" +
                     std::to_string(each.height) + "@" + std::to_string(each.framerate));
  }
  // YUYV (1) then AR24 (5), as the ISI's capture node lists them.
  EXPECT_EQ(listed,
            (std::vector<std::string>{"1:1280x720@60", "1:1920x1080@30", "1:1920x1080@60",
                                      "5:1280x720@60", "5:1920x1080@30", "5:1920x1080@60"}));
}

TEST_F(Imx95FormatTest, OnlyRgbFormatsTurnTheIsiOutputToRgb) {
  ASSERT_NO_FATAL_FAILURE(OpenFirstCamera("imx95"));
  // The ISI output pad's format is recorded before any format is set, as the YUV reference.
  const std::string yuv = FormatOf("mxc_isi.0", 1, 0);
  format.format = OX_IMAGE_FORMAT_YUY2;
  ASSERT_EQ(OxSetFormat(camera, format), 0);
  // Only the part from '/' on is compared, because the size may change with the set-up but the
  // code must not.
  EXPECT_EQ(FormatOf("mxc_isi.0", 1, 0).substr(FormatOf("mxc_isi.0", 1, 0).find('/')),
            yuv.substr(yuv.find('/')));
  format.format = OX_IMAGE_FORMAT_BGRA;
  ASSERT_EQ(OxSetFormat(camera, format), 0);
  // Setting BGRA changes the pad to the chosen size with a different code after '/'.
  EXPECT_EQ(FormatOf("mxc_isi.0", 1, 0),
            std::to_string(format.width) + "x" + std::to_string(format.height) + "/0x100a");
}

}  // namespace
