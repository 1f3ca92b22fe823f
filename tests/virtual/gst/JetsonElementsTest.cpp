// The Jetson's camera source and converter on the virtual board: they exist
// on Jetson boards only, the source offers UYVY in NVMM buffers, and both of
// the chains a Jetson streams a camera through negotiate and deliver frames
// in the pixel format asked for.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "support/BoardTemplate.h"
#include "virtual/Board.h"

namespace {

constexpr GstClockTime kWait = 10 * GST_SECOND;
constexpr const char* kCamera = "/dev/video20";

// The Jetson template with a USB camera, whose node the board's sources
// already stream, offering the formats below at 64x48.
std::string JetsonWithCamera() {
  return TemplateText("jetson") + R"(
uvc-cameras:
  - card: Test Camera
    nodes: [20]
    formats:
      - {fourcc: UYVY, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: YUYV, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: NV12, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: BGR3, frames: [{size: 64x48, fps: [30]}]}
      - {fourcc: RGBP, frames: [{size: 64x48, fps: [30]}]}
)";
}

// One element of a chain: its factory and, for the board's elements, its
// properties, or the caps of a "capsfilter".
struct Link {
  std::string factory;
  std::string settings;  // "name=value ..." or, for a capsfilter, the caps
};

// A pipeline of elements made by the installed board, linked in order and
// ending in an application sink.
class Chain {
 public:
  explicit Chain(const std::vector<Link>& links) {
    auto& board = ox::platform::Current();
    pipeline = gst_pipeline_new("chain");
    GstElement* previous = nullptr;
    for (const Link& link : links) {
      GstElement* element = board.MakeElement(link.factory, "");
      if (!element) {
        problem = "cannot make " + link.factory;
        return;
      }
      Configure(element, link);
      gst_bin_add(GST_BIN(pipeline), element);
      if (previous && !gst_element_link(previous, element)) {
        problem = "cannot link " + link.factory;
        return;
      }
      previous = element;
    }
    sink = gst_element_factory_make("appsink", "sink");
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    if (!gst_element_link(previous, sink)) problem = "cannot link the sink";
  }
  ~Chain() {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }

  GstStateChangeReturn Play() { return gst_element_set_state(pipeline, GST_STATE_PLAYING); }
  GstSample* Pull() { return gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kWait); }

  // The text of the error the pipeline posted, or "".
  std::string Error() {
    g_autoptr(GstBus) bus = gst_element_get_bus(pipeline);
    g_autoptr(GstMessage) message = gst_bus_timed_pop_filtered(bus, kWait, GST_MESSAGE_ERROR);
    if (!message) return "";
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    return std::string(error->message) + " | " + (debug ? debug : "");
  }

  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr;
  std::string problem;

 private:
  static void Configure(GstElement* element, const Link& link) {
    if (link.factory == "capsfilter") {
      g_autoptr(GstCaps) caps = gst_caps_from_string(link.settings.c_str());
      g_object_set(element, "caps", caps, nullptr);
      return;
    }
    g_auto(GStrv) settings = g_strsplit(link.settings.c_str(), " ", -1);
    for (gchar** setting = settings; *setting; ++setting) {
      g_auto(GStrv) pair = g_strsplit(*setting, "=", 2);
      if (pair[0] && pair[1]) gst_util_set_object_arg(G_OBJECT(element), pair[0], pair[1]);
    }
  }
};

// The /dev node of the video4linux device named `name` on the installed
// board, or "".
std::string NodeNamed(const std::string& name) {
  auto& board = ox::platform::Current();
  for (const std::string& entry :
       board.ListDirectory("/sys/class/video4linux").value_or(std::vector<std::string>{})) {
    if (board.ReadFile("/sys/class/video4linux/" + entry + "/name") == name + "\n")
      return "/dev/" + entry;
  }
  return "";
}

std::string RawCaps(const std::string& format, const char* memory = "") {
  return std::string("video/x-raw") + memory + ",format=" + format;
}

class JetsonElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    std::string error;
    auto board = ox::virt::LoadBoardText(JetsonWithCamera(), error, ox::virt::BoardOptions{});
    ASSERT_TRUE(board) << error;
    ox::platform::Install(std::move(board));
  }

  // Two frames through `chain`, which must be whole frames of `format`.
  static void ExpectFrames(Chain& chain, const std::string& format, const std::string& what,
                           int width = 64, int height = 48) {
    ASSERT_TRUE(chain.problem.empty()) << what << ": " << chain.problem;
    chain.Play();
    for (int i = 0; i < 2; ++i) {
      g_autoptr(GstSample) sample = chain.Pull();
      ASSERT_NE(sample, nullptr) << what << ": " << chain.Error();
      GstCaps* caps = gst_sample_get_caps(sample);
      GstVideoInfo info;
      ASSERT_TRUE(gst_video_info_from_caps(&info, caps)) << what;
      EXPECT_STREQ(gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)), format.c_str())
          << what;
      EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), width) << what;
      EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), height) << what;
      // The application receives system memory.
      EXPECT_TRUE(gst_caps_features_is_equal(gst_caps_get_features(caps, 0),
                                             GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY))
          << what;
      EXPECT_EQ(gst_buffer_get_size(gst_sample_get_buffer(sample)), GST_VIDEO_INFO_SIZE(&info))
          << what;
    }
  }
};

// The capture node through "v4l2src", into NVMM and back, as for a width
// the camera source cannot take.
TEST_F(JetsonElementsTest, V4l2SourceChainThroughNvmmDeliversTheFormat) {
  for (const std::string format : {"UYVY", "YUY2", "NV12", "BGR", "RGB16"}) {
    Chain chain({{"v4l2src", std::string("device=") + kCamera},
                 {"capsfilter", RawCaps(format) + ",width=64,height=48,framerate=30/1"},
                 {"nvvidconv", ""},
                 {"capsfilter", RawCaps(format, "(memory:NVMM)")},
                 {"nvvidconv", ""},
                 {"capsfilter", RawCaps(format)}});
    ExpectFrames(chain, format, format);
  }
}

// The camera source gives NVMM buffers, which the converter takes out into
// system memory.
TEST_F(JetsonElementsTest, CameraSourceChainDeliversUyvy) {
  Chain chain(
      {{"nvv4l2camerasrc", std::string("device=") + kCamera},
       {"capsfilter", RawCaps("UYVY", "(memory:NVMM)") + ",width=64,height=48,framerate=30/1"},
       {"nvvidconv", ""},
       {"capsfilter", RawCaps("UYVY")}});
  ExpectFrames(chain, "UYVY", "nvv4l2camerasrc");
}

// The camera source offers UYVY alone, whatever else the node lists, and
// NVMM buffers alone.
TEST_F(JetsonElementsTest, CameraSourceRefusesOtherFormatsAndSystemMemory) {
  for (const std::string& caps : {RawCaps("YUY2", "(memory:NVMM)"), RawCaps("UYVY")}) {
    Chain chain({{"nvv4l2camerasrc", std::string("device=") + kCamera},
                 {"capsfilter", caps + ",width=64,height=48,framerate=30/1"}});
    // Refused when linked, or else when the caps meet.
    if (chain.problem == "cannot link capsfilter") continue;
    ASSERT_TRUE(chain.problem.empty()) << caps << ": " << chain.problem;
    chain.Play();
    EXPECT_NE(chain.Error().find("not-negotiated"), std::string::npos) << caps;
  }
}

// The template's ZEPS module, behind the VI channel's node, through both
// chains: the camera source for a width in its steps, v4l2src otherwise.
TEST_F(JetsonElementsTest, TemplateModuleStreamsThroughBothChains) {
  const std::string node = NodeNamed("vi-output, zeps 9-0048");
  ASSERT_FALSE(node.empty());
  {
    Chain chain({{"nvv4l2camerasrc", "device=" + node},
                 {"capsfilter",
                  RawCaps("UYVY", "(memory:NVMM)") + ",width=1920,height=1080,framerate=30/1"},
                 {"nvvidconv", ""},
                 {"capsfilter", RawCaps("UYVY")}});
    ExpectFrames(chain, "UYVY", "nvv4l2camerasrc", 1920, 1080);
  }
  Chain chain({{"v4l2src", "device=" + node},
               {"capsfilter", RawCaps("YUY2") + ",width=1280,height=720,framerate=60/1"},
               {"nvvidconv", ""},
               {"capsfilter", RawCaps("YUY2", "(memory:NVMM)")},
               {"nvvidconv", ""},
               {"capsfilter", RawCaps("YUY2")}});
  ExpectFrames(chain, "YUY2", "v4l2src", 1280, 720);
}

// What the converter writes is the picture it was given: a solid colour
// keeps its colour through NVMM and a change of format.
TEST_F(JetsonElementsTest, ConverterKeepsTheColours) {
  struct Case {
    const char* name;
    guint argb;
    guint8 rgb[3];
  };
  const Case cases[] = {
      {"red", 0xffff0000, {255, 0, 0}},
      {"green", 0xff00ff00, {0, 255, 0}},
      {"white", 0xffffffff, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    GstElement* pipeline = gst_pipeline_new("colours");
    GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
    ASSERT_NE(source, nullptr);
    g_object_set(source, "pattern", 17 /* solid colour */, "foreground-color", c.argb,
                 "num-buffers", 1, nullptr);
    GstElement* uyvy = gst_element_factory_make("capsfilter", nullptr);
    g_autoptr(GstCaps) uyvyCaps =
        gst_caps_from_string("video/x-raw,format=UYVY,width=64,height=48");
    g_object_set(uyvy, "caps", uyvyCaps, nullptr);
    GstElement* toNvmm = ox::platform::Current().MakeElement("nvvidconv", "");
    GstElement* nvmm = gst_element_factory_make("capsfilter", nullptr);
    g_autoptr(GstCaps) nvmmCaps = gst_caps_from_string("video/x-raw(memory:NVMM),format=NV12");
    g_object_set(nvmm, "caps", nvmmCaps, nullptr);
    GstElement* toSystem = ox::platform::Current().MakeElement("nvvidconv", "");
    GstElement* rgb = gst_element_factory_make("capsfilter", nullptr);
    g_autoptr(GstCaps) rgbCaps = gst_caps_from_string("video/x-raw,format=RGB");
    g_object_set(rgb, "caps", rgbCaps, nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, uyvy, toNvmm, nvmm, toSystem, rgb, sink, nullptr);
    ASSERT_TRUE(gst_element_link_many(source, uyvy, toNvmm, nvmm, toSystem, rgb, sink, nullptr));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    g_autoptr(GstSample) sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kWait);
    ASSERT_NE(sample, nullptr) << c.name;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(map.data[channel], c.rgb[channel], 8) << c.name << " channel " << channel;
      EXPECT_NEAR(map.data[map.size - 3 + channel], c.rgb[channel], 8)
          << c.name << " channel " << channel;
    }
    gst_buffer_unmap(buffer, &map);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
}

TEST_F(JetsonElementsTest, CameraSourceTakesAVideoNodeAndGivesNvmm) {
  g_autoptr(GstElement) source = ox::platform::Current().MakeElement("nvv4l2camerasrc", "cam");
  ASSERT_NE(source, nullptr);
  gst_object_ref_sink(source);
  g_object_set(source, "device", kCamera, nullptr);
  g_autofree gchar* device = nullptr;
  g_object_get(source, "device", &device, nullptr);
  EXPECT_STREQ(device, kCamera);
  g_autoptr(GstPad) pad = gst_element_get_static_pad(source, "src");
  g_autoptr(GstCaps) offered = gst_pad_query_caps(pad, nullptr);
  g_autoptr(GstCaps) nvmmUyvy = gst_caps_from_string(RawCaps("UYVY", "(memory:NVMM)").c_str());
  EXPECT_TRUE(gst_caps_is_subset(offered, nvmmUyvy)) << gst_caps_to_string(offered);
  EXPECT_FALSE(gst_caps_is_empty(offered));
}

// On every other board these elements do not exist, as on a machine
// without NVIDIA's software; the Jetson is known by its device tree.
TEST(JetsonElementsElsewhereTest, AbsentOnOtherBoards) {
  for (const char* family : {"imx8mp", "rpi5", "ipu6", "ti"}) {
    std::string error;
    auto board = ox::virt::LoadBoardText(TemplateText(family), error, ox::virt::BoardOptions{});
    ASSERT_TRUE(board) << family << ": " << error;
    for (const char* factory : {"nvv4l2camerasrc", "nvvidconv"}) {
      GstElement* element = board->MakeElement(factory, "");
      EXPECT_EQ(element, nullptr) << family << ": " << factory;
      if (element) gst_object_unref(gst_object_ref_sink(element));
    }
  }
}

}  // namespace
