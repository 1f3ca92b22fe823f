// The IPU6 camera stack on the virtual board: its sensor configuration in
// the Intel template names the template's ZEPS module, and "icamerasrc",
// which exists on IPU6 boards only, streams the capture node of the sensor
// its "device-name" picks from that configuration.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/Platform.h"
#include "support/BoardTemplate.h"
#include "virtual/Board.h"

namespace {

constexpr GstClockTime kWait = 10 * GST_SECOND;
constexpr const char* kSensorConfig = "/etc/camera/ipu_adl/sensors/zeps.xml";

std::unique_ptr<ox::virt::VirtualPlatform> LoadBoard(const std::string& text) {
  std::string error;
  auto board = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
  EXPECT_TRUE(board) << error;
  return board;
}

// The keys a reader of the configuration finds a sensor by: the sensor's
// lower-case "zeps-<sensor>" name and the I2C bus of each zeps entity its
// pipeline names ("zeps 3-0048"), each with the sensor's position.
std::map<std::string, int> SensorKeys(const std::string& xml) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml.c_str()));
  std::map<std::string, int> keys;
  int position = 0;
  for (pugi::xml_node sensor : document.child("CameraSettings").children("Sensor")) {
    std::string name = sensor.attribute("name").value();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::string base = name.substr(0, name.find('-', name.find("zeps-") + 5));
    for (pugi::xml_node config : sensor.children("MediaCtlConfig")) {
      for (pugi::xml_node node : config.children("videonode")) {
        const std::string entity = node.attribute("name").value();
        const size_t dash = entity.find('-');
        if (entity.find("zeps") != std::string::npos && dash != std::string::npos && dash > 0)
          keys[base + "-" + entity[dash - 1]] = position;
      }
    }
    ++position;
  }
  return keys;
}

// The Intel template's configuration finds its ZEPS module, "ZEPS-AR0234"
// on I2C bus 3, as the first camera, and names capture nodes the board has.
TEST(IpuSensorConfigTest, TemplateNamesItsZepsModule) {
  const std::string text = TemplateText("ipu6");
  ASSERT_NE(text.find("product-name: ZEPS-AR0234"), std::string::npos);
  ASSERT_NE(text.find("- bus: 3"), std::string::npos);
  auto board = LoadBoard(text);
  ASSERT_TRUE(board);
  const auto xml = board->ReadFile(kSensorConfig);
  ASSERT_TRUE(xml);
  EXPECT_EQ(SensorKeys(*xml), (std::map<std::string, int>{{"zeps-ar0234-3", 0}}));
  EXPECT_NE(xml->find("<videonode name=\"zeps 3-0048\""), std::string::npos);
}

// On the template, the camera source's first sensor is the ZEPS module
// behind the CSI-2 receiver's first capture node, which streams it.
TEST(IpuSensorConfigTest, TemplateSensorStreamsTheFirstCaptureNode) {
  gst_init(nullptr, nullptr);
  auto board = LoadBoard(TemplateText("ipu6"));
  ASSERT_TRUE(board);
  GstElement* pipeline = gst_pipeline_new("camera");
  GstElement* camera = board->MakeElement("icamerasrc", "");
  ASSERT_NE(camera, nullptr);
  g_object_set(camera, "device-name", 0, nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  g_autoptr(GstCaps) caps =
      gst_caps_from_string("video/x-raw,format=UYVY,width=1280,height=720,framerate=30/1");
  g_object_set(filter, "caps", caps, nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  gst_bin_add_many(GST_BIN(pipeline), camera, filter, sink, nullptr);
  ASSERT_TRUE(gst_element_link_many(camera, filter, sink, nullptr));
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  g_autoptr(GstSample) sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kWait);
  EXPECT_NE(sample, nullptr);

  g_autoptr(GstElement) inner = gst_bin_get_by_name(GST_BIN(camera), "source");
  ASSERT_NE(inner, nullptr);
  g_autofree gchar* device = nullptr;
  g_object_get(inner, "device", &device, nullptr);
  ASSERT_EQ(std::string(device).rfind("/dev/", 0), 0u) << device;
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/" + std::string(device + 5) + "/name"),
            "Intel IPU6 CSI-2 0 capture 0\n");
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

// An IPU6 board whose configuration is replaced by one with four sensors:
// 0 and 1 on two USB cameras' nodes, whose frames tell them apart, 2
// naming no capture node and 3 a node the board lacks.
class IpuCameraSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    auto board = LoadBoard(TemplateText("ipu6") + R"(
uvc-cameras:
  - card: Left Camera
    nodes: [20]
    formats: [{fourcc: YUYV, frames: [{size: 64x48, fps: [30]}]}]
  - card: Right Camera
    nodes: [21]
    formats: [{fourcc: UYVY, frames: [{size: 32x24, fps: [30]}]}]
)");
    ASSERT_TRUE(board);
    ASSERT_EQ(board->AddFile(kSensorConfig, R"(<?xml version="1.0"?>
<CameraSettings>
  <Sensor name="zeps-right-5"><MediaCtlConfig id="0">
    <videonode name="Right Camera" videoNodeType="VIDEO_GENERIC"/>
  </MediaCtlConfig></Sensor>
  <Sensor name="zeps-left-6"><MediaCtlConfig id="0">
    <videonode name="zeps 6-0048" videoNodeType="VIDEO_PIXEL_ARRAY"/>
    <videonode name="Left Camera" videoNodeType="VIDEO_GENERIC"/>
  </MediaCtlConfig></Sensor>
  <Sensor name="zeps-nowhere-7"><MediaCtlConfig id="0">
    <videonode name="zeps 7-0048" videoNodeType="VIDEO_PIXEL_ARRAY"/>
  </MediaCtlConfig></Sensor>
  <Sensor name="zeps-gone-8"><MediaCtlConfig id="0">
    <videonode name="Gone Camera" videoNodeType="VIDEO_GENERIC"/>
  </MediaCtlConfig></Sensor>
</CameraSettings>
)"),
              0);
    ox::platform::Install(std::move(board));
  }
};

// "device-name" as the library sets it: an int.
GstElement* CameraPipeline(int sensor, GstElement*& sink) {
  GstElement* pipeline = gst_pipeline_new("camera");
  GstElement* source = ox::platform::Current().MakeElement("icamerasrc", "mipi-icamerasrc");
  EXPECT_NE(source, nullptr);
  g_object_set(source, "device-name", static_cast<gint>(sensor), nullptr);
  sink = gst_element_factory_make("appsink", "sink");
  g_object_set(sink, "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
  EXPECT_TRUE(gst_element_link(source, sink));
  return pipeline;
}

TEST_F(IpuCameraSourceTest, DeviceNamePicksTheSensor) {
  struct Case {
    int sensor;
    const char* format;
    int width;
  };
  for (const Case c : {Case{0, "UYVY", 32}, Case{1, "YUY2", 64}}) {
    GstElement* sink = nullptr;
    GstElement* pipeline = CameraPipeline(c.sensor, sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    g_autoptr(GstSample) sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kWait);
    ASSERT_NE(sample, nullptr) << c.sensor;
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    EXPECT_STREQ(gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)), c.format) << c.sensor;
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), c.width) << c.sensor;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
}

// A sensor the configuration does not have, or whose capture node cannot
// be found, fails the start with an element error that says why.
TEST_F(IpuCameraSourceTest, SensorWithoutANodeFailsToStart) {
  struct Case {
    int sensor;
    const char* reason;
  };
  const Case cases[] = {
      {4, "no sensor 4 in /etc/camera/ipu_adl/sensors/zeps.xml"},
      {-1, "no sensor -1 in"},
      {2, "sensor zeps-nowhere-7 names no capture node"},
      {3, "no video node named 'Gone Camera'"},
  };
  for (const Case& c : cases) {
    GstElement* sink = nullptr;
    GstElement* pipeline = CameraPipeline(c.sensor, sink);
    EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE)
        << c.sensor;
    g_autoptr(GstBus) bus = gst_element_get_bus(pipeline);
    g_autoptr(GstMessage) message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    ASSERT_NE(message, nullptr) << c.sensor;
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    EXPECT_EQ(std::string(error->message),
              "Camera " + std::to_string(c.sensor) + " is not available.");
    EXPECT_NE(std::string(debug).find(c.reason), std::string::npos) << debug;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
}

// The camera source exists on IPU6 boards alone, as the IPU6 camera stack
// does; the board is known by its media device.
TEST(IpuCameraSourceElsewhereTest, OnlyOnIpu6Boards) {
  for (const char* family : {"ipu6", "jetson", "imx8mp", "ti", "rpi5"}) {
    auto board = LoadBoard(TemplateText(family));
    ASSERT_TRUE(board) << family;
    GstElement* element = board->MakeElement("icamerasrc", "");
    EXPECT_EQ(element != nullptr, std::string(family) == "ipu6") << family;
    if (element) gst_object_unref(gst_object_ref_sink(element));
  }
}

}  // namespace
