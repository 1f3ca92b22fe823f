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

#include "camera/OxCamera.h"
#include "e2e/RouteBoard.h"
#include "support/ElementWatch.h"

namespace {

// An element as the library asked for it: "factory:name".
struct Link {
  std::string factory;
  std::string name;
};

bool operator==(const Link& a, const Link& b) {
  return a.factory == b.factory && a.name == b.name;
}

std::ostream& operator<<(std::ostream& out, const Link& link) {
  return out << link.factory << ":" << link.name;
}

const std::vector<Link> kCaptureChain = {
    {"v4l2src", "mipi-source"}, {"capsfilter", "capsfilter"}, {"appsink", "sink"}};

struct Family {
  const char* board;
  std::vector<Link> chain;
};

void PrintTo(const Family& family, std::ostream* out) {
  *out << family.board;
}

// The families whose format list comes from the sensor sub-device.
const Family kFamilies[] = {
    {"ti", kCaptureChain},
    {"imx8mm", kCaptureChain},
    {"rpi4", kCaptureChain},
    {"rpi5", kCaptureChain},
    {"ipu6",
     {{"icamerasrc", "mipi-icamerasrc"}, {"capsfilter", "capsfilter"}, {"appsink", "sink"}}},
};

// A board template with its ZEPS module open, and the elements made for it.
class MipiBoard : public RouteBoard {
 protected:
  std::unique_ptr<ox::platform::Platform> Wrapped(
      std::unique_ptr<ox::virt::VirtualPlatform> loaded) override {
    auto made = std::make_unique<ElementWatch>(std::move(loaded));
    watch = made.get();
    return made;
  }

  // Opens the board's first camera, its ZEPS module, and sets its first
  // listed format.
  void SetFirstFormat(const std::string& board) {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    InstallBoardFile(board + ".yaml");
    std::vector<std::string> names;
    ASSERT_GE(OxDiscoverCameraDevices(names), 1);
    camera = OxInitialCameraDevice(0);
    ASSERT_TRUE(camera);
    ASSERT_EQ(OxOpen(camera), 0);
    std::vector<OxFormat> formats;
    ASSERT_EQ(OxGetFormatList(camera, formats), 0) << log.Text();
    ASSERT_FALSE(formats.empty());
    format = formats.front();
    ASSERT_EQ(OxSetFormat(camera, format), 0) << log.Text();
  }

  // The pipeline's elements from its source to its sink, as the library
  // asked for them.
  std::vector<Link> Chain(GstElement* sink) {
    std::vector<Link> chain;
    for (GstElement* element = sink; element;) {
      chain.insert(chain.begin(), Link{watch->FactoryAskedFor(element), GST_OBJECT_NAME(element)});
      GstPad* sinkPad = gst_element_get_static_pad(element, "sink");
      if (!sinkPad) break;
      GstPad* peer = gst_pad_get_peer(sinkPad);
      gst_object_unref(sinkPad);
      element = peer ? gst_pad_get_parent_element(peer) : nullptr;
      if (peer) gst_object_unref(peer);
      if (element) gst_object_unref(element);  // the pipeline holds it
    }
    return chain;
  }

  // The caps of the capture format, written out independently of the library.
  std::string ExpectedCaps() const {
    static const char* const kNames[] = {"UYVY", "YUY2", "UYVY", "NV12",  "",
                                         "BGRA", "BGRx", "BGR",  "RGB16", "RGB"};
    char text[160];
    std::snprintf(text, sizeof text,
                  "video/x-raw, format=(string)%s, width=(int)%u, height=(int)%u, "
                  "framerate=(fraction)%u/1",
                  kNames[format.format], format.width, format.height, format.framerate);
    return text;
  }

  ElementWatch* watch = nullptr;
  std::shared_ptr<OxCamera> camera;
  OxFormat format{};
};

class MipiPipelineTest : public MipiBoard, public testing::WithParamInterface<Family> {};

TEST_P(MipiPipelineTest, CapturesThroughTheBoardsChain) {
  const Family& family = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat(family.board));
  GstElement* sink = watch->LastMade("appsink");
  ASSERT_TRUE(sink);
  GstElement* pipeline = GST_ELEMENT(GST_OBJECT_PARENT(sink));
  ASSERT_TRUE(pipeline);
  EXPECT_STREQ(GST_OBJECT_NAME(pipeline), "mipi-m_pipeline");
  EXPECT_EQ(Chain(sink), family.chain);

  guint maxBuffers = 0;
  gboolean drop = FALSE, sync = TRUE;
  g_object_get(sink, "max-buffers", &maxBuffers, "drop", &drop, "sync", &sync, nullptr);
  EXPECT_EQ(maxBuffers, 2u);
  EXPECT_TRUE(drop);
  EXPECT_FALSE(sync);

  GstElement* source = watch->LastMade(family.chain.front().factory);
  ASSERT_TRUE(source);
  if (family.chain.front().factory == "icamerasrc") {
    // The template's sensor file lists its one module first.
    gint deviceName = -1;
    g_object_get(source, "device-name", &deviceName, nullptr);
    EXPECT_EQ(deviceName, 0);
  } else {
    gchar* device = nullptr;
    g_object_get(source, "device", &device, nullptr);
    EXPECT_STREQ(device, camera->Info().devicePath.c_str());
    g_free(device);
  }

  GstCaps* caps = nullptr;
  g_object_get(watch->LastMade("capsfilter"), "caps", &caps, nullptr);
  ASSERT_TRUE(caps);
  gchar* text = gst_caps_to_string(caps);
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

const PreparedPads kPreparedPads[] = {
    {"imx8mm", {{"zeps 1-0048", 0}, {"csis-32e30000.mipi-csi", 0}, {"csi", 0}}},
    {"rpi5", {{"zeps 4-0048", 0}, {"csi2", 0}}},
};

class MipiPadFormatTest : public MipiBoard, public testing::WithParamInterface<PreparedPads> {};

TEST_P(MipiPadFormatTest, SettingAFormatCarriesItFromTheSensorAlongThePipeline) {
  const PreparedPads& prepared = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetFirstFormat(prepared.board));
  const auto& [sensor, sensorPad] = prepared.pads.front();
  const std::string sensorFormat = FormatOf(sensor, sensorPad, 0);
  EXPECT_EQ(sensorFormat.substr(0, sensorFormat.find('/')),
            std::to_string(format.width) + "x" + std::to_string(format.height));
  for (const auto& [entity, pad] : prepared.pads)
    EXPECT_EQ(FormatOf(entity, pad, 0), sensorFormat) << entity << " pad " << pad;
}

INSTANTIATE_TEST_SUITE_P(Boards, MipiPadFormatTest, testing::ValuesIn(kPreparedPads),
                         [](const testing::TestParamInfo<PreparedPads>& info) {
                           return std::string(info.param.board);
                         });

}  // namespace
