// Activation on sub-devices and media nodes that refuse: the first refusal
// ends it with its message, and a sub-device keeps the routes it had.
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxRoutes.h>

#include "e2e/RouteBoard.h"

namespace {

// One refusal: which node fails, with which ioctl request and errno, and what the error log and
// the crossbar's routing table must show afterwards; name becomes the test's suffix.
struct Refusal {
  const char* name;
  std::string device;  // entity whose node refuses, or "media" for the media node
  unsigned long request;
  int error;
  std::string function;
  std::string message;
  std::vector<std::string> crossbarRoutes;  // after the refusal
};

// Joins the simulated board of RouteBoard with one Refusal as the test parameter.
class RefusingDevices : public RouteBoard, public testing::WithParamInterface<Refusal> {};

// Loads the shipped imx95 routes, makes one call of the given request on the chosen node fail,
// then expects -1 with both the specific error and the general one from OxActivateYamlRoutes.
TEST_P(RefusingDevices, EndActivationAndKeepTheRoutes) {
  const Refusal& refusal = GetParam();
  InstallBoardFile("imx95.yaml");
  const auto route = OxLoadRouteYaml(kRoutesDir + "imx95.yaml");
  ASSERT_TRUE(route) << log.Text();
  // "media" picks the media node; any other device name picks that entity's sub-device node.
  const std::string node = refusal.device == "media" ? "/dev/media0" : NodeOf(refusal.device);
  // One call with this request on this node fails with the case's errno.
  ASSERT_EQ(board->FailNextIoctls(node, 1, refusal.error, refusal.request), 0);

  EXPECT_EQ(OxActivateYamlRoutes(route), -1);
  EXPECT_TRUE(log.Logged("error", refusal.function, refusal.message)) << log.Text();
  EXPECT_TRUE(
      log.Logged("error", "OxActivateYamlRoutes", "Fail to activate the routes from YAML file."));
  // The old single route when the refusal came while enabling streams or clearing; both new routes
  // when it came at format or link time, so the table is replaced before formats and links are
  // set.
  EXPECT_EQ(RoutesOf("crossbar"), refusal.crossbarRoutes);
  // Zero flags: in every case the link from the receiver into the crossbar was left unenabled.
  EXPECT_EQ(LinkFlags("csidev-4ad40000.csi", 1, "crossbar", 1), 0u);
}

// The lambda turns each Refusal's name into the test name, e.g.
// Cases/RefusingDevices.BusyLink/....
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusingDevices,
    testing::Values(Refusal{"StreamsCapability",
                            "crossbar",
                            VIDIOC_SUBDEV_S_CLIENT_CAP,
                            ENOTTY,
                            "SetActiveRoute",
                            "Failed to enable multi-streams setting.",
                            {"0/0->3/0"}},
                    Refusal{"ClearingWithoutRoom",
                            "crossbar",
                            VIDIOC_SUBDEV_S_ROUTING,
                            ENOSPC,
                            "SetActiveRoute",
                            "/dev/v4l-subdev3 failed to clear routes No space left on device",
                            {"0/0->3/0"}},
                    Refusal{"ClearingInvalid",
                            "crossbar",
                            VIDIOC_SUBDEV_S_ROUTING,
                            EINVAL,
                            "SetActiveRoute",
                            "/dev/v4l-subdev3 failed to clear routes Invalid argument",
                            {"0/0->3/0"}},
                    Refusal{"Format",
                            "crossbar",
                            VIDIOC_SUBDEV_S_FMT,
                            EINVAL,
                            "SetActiveRoute",
                            "Fail to set format on pad[0] streamId[0]",
                            {"0/0->3/0", "1/0->4/0"}},
                    Refusal{"BusyLink",
                            "media",
                            MEDIA_IOC_SETUP_LINK,
                            EBUSY,
                            "SetMediaLink",
                            "Fail to set media link: Device or resource busy (errno: 16)",
                            {"0/0->3/0", "1/0->4/0"}}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Loading accepts the table; only the crossbar refuses it at activation, and it keeps its earlier
// route rather than ending empty.
TEST_F(RouteBoard, ARefusedTableLeavesTheOneInPlace) {
  InstallBoardFile("imx95.yaml");
  // Pad 3 is a source: the crossbar refuses a route from it.
  const auto route = OxLoadRouteYaml(files.Write(
      "routes.yaml", "Routes: [{device: crossbar, links: [{enable: 1, src: 3/0, dst: 4/0}]}]"));
  ASSERT_TRUE(route) << log.Text();
  EXPECT_EQ(OxActivateYamlRoutes(route), -1);
  EXPECT_TRUE(log.Logged("error", "SetActiveRoute", "Fail to set route.")) << log.Text();
  EXPECT_EQ(RoutesOf("crossbar"), std::vector<std::string>{"0/0->3/0"});
}

TEST_F(RouteBoard, ALinkTheGraphLacksIsRefusedByTheMediaNode) {
  InstallBoardFile("imx95.yaml");
  const auto route = OxLoadRouteYaml(files.Write(
      "routes.yaml", "MediaLinks: [{enable: 1, src: 'crossbar:4', dst: 'mxc_isi.3:0'}]"));
  ASSERT_TRUE(route) << log.Text();
  EXPECT_EQ(OxActivateYamlRoutes(route), -1);
  EXPECT_TRUE(
      log.Logged("error", "SetMediaLink", "Fail to set media link: Invalid argument (errno: 22)"))
      << log.Text();
}

// A null route is refused before anything is opened, with -1 and the empty-route message.
TEST_F(RouteBoard, AnEmptyRouteIsRefused) {
  InstallBoardFile("imx95.yaml");
  EXPECT_EQ(OxActivateYamlRoutes(nullptr), -1);
  EXPECT_TRUE(log.Logged("error", "ActivateConfigRoutes", "The YAML route is empty."));
}

// The crossbar's node cannot be opened, so activation stops with -1 and a message naming that
// node.
TEST_F(RouteBoard, AnUnopenableSubdeviceEndsActivation) {
  InstallBoardFile("imx95.yaml");
  const auto route = OxLoadRouteYaml(kRoutesDir + "imx95.yaml");
  ASSERT_TRUE(route);
  board->DenyOpening(NodeOf("crossbar"));
  EXPECT_EQ(OxActivateYamlRoutes(route), -1);
  EXPECT_TRUE(log.Logged("error", "SetActiveRoute", "Failed to open subdevice /dev/v4l-subdev3"))
      << log.Text();
}

// A sub-device that cannot be opened or refuses the empty table is passed
// over with a warning; the others are reset all the same.
TEST_F(RouteBoard, ResetGoesOnPastSubdevicesThatRefuse) {
  InstallBoardFile("imx95.yaml");
  const std::string receiver = NodeOf("csidev-4ad30000.csi");
  const std::string crossbar = NodeOf("crossbar");
  // Two different refusals on two sub-devices: the receiver cannot be opened, the crossbar's clear
  // fails with EIO.
  board->DenyOpening(receiver);
  ASSERT_EQ(board->FailNextIoctls(crossbar, 1, EIO, VIDIOC_SUBDEV_S_ROUTING), 0);
  // Both are warnings, so the reset still returns 0.
  EXPECT_EQ(OxResetActiveRoutes(), 0);
  EXPECT_TRUE(log.Logged("warning", "ResetActiveRoutes", "Failed to open " + receiver + "."))
      << log.Text();
  EXPECT_TRUE(log.Logged("warning", "ResetActiveRoutes", crossbar + " failed to clear routes."));
  // The crossbar's refused clear leaves its route; the formatter and the other receiver end with
  // empty tables.
  EXPECT_EQ(RoutesOf("crossbar"), std::vector<std::string>{"0/0->3/0"});
  EXPECT_EQ(RoutesOf("formatter-4ac10050"), std::vector<std::string>());
  EXPECT_EQ(RoutesOf("csidev-4ad40000.csi"), std::vector<std::string>());
}

// Two receivers of a Raspberry Pi 5, each with its own graph and sensor.
const char kTwoReceivers[] = R"yaml(
board:
  compatible: ["raspberrypi,5-model-b", "brcm,bcm2712"]
  media-family: rpi
media-devices:
  - driver: rp1-cfe
    model: rp1-cfe
    entities:
      - {name: zeps 4-0048, function: camera-sensor, pads: [source]}
      - {name: csi2, function: video-interface-bridge, pads: [sink, source]}
      - {name: rp1-cfe-csi2_ch0, function: io-v4l, interface: video, pads: [sink]}
    links:
      - {source: "zeps 4-0048:0", sink: "csi2:0", enabled: true, immutable: true}
      - {source: "csi2:1", sink: "rp1-cfe-csi2_ch0:0"}
  - driver: rp1-cfe
    model: rp1-cfe
    entities:
      - {name: zeps 6-0048, function: camera-sensor, pads: [source]}
      - {name: csi2, function: video-interface-bridge, pads: [sink, source]}
      - {name: rp1-cfe-csi2_ch0, function: io-v4l, interface: video, pads: [sink]}
    links:
      - {source: "zeps 6-0048:0", sink: "csi2:0", enabled: true, immutable: true}
      - {source: "csi2:1", sink: "rp1-cfe-csi2_ch0:0"}
)yaml";

// The Routes part is dropped at load on this board; the first link names entities both graphs
// have, the second the sensor only the first graph has.
const char kRaspberryRoutes[] = R"yaml(
Routes:
  - device: csi2
    links: [{enable: 1, src: 0/0, dst: 1/0}]
MediaLinks:
  - {enable: 1, src: "csi2:1", dst: "rp1-cfe-csi2_ch0:0"}
  - {enable: 1, src: "zeps 4-0048:0", dst: "csi2:0"}
)yaml";

TEST_F(RouteBoard, OnRaspberryPiOnlyLinksAreSetOnBothReceivers) {
  InstallBoardText(kTwoReceivers);
  const auto route = OxLoadRouteYaml(files.Write("routes.yaml", kRaspberryRoutes));
  ASSERT_TRUE(route) << log.Text();
  EXPECT_TRUE(log.Logged("warning", "ReadRouteDocument",
                         "On Raspberry Pi, route setting is not needed. The route setting "
                         "function will be skipped."));
  // The Routes entry was dropped with the warning above.
  EXPECT_TRUE(route->routes.empty());
  // The sensor's link is the first receiver's alone.
  ASSERT_EQ(route->mediaLinks.size(), 3u);
  // Each link is placed on every graph holding both its entities, in graph order: the csi2 link
  // gives media0 then media1, the sensor link only media0, three in all.
  EXPECT_EQ(route->mediaLinks[0].mediaPath, "/dev/media0");
  EXPECT_EQ(route->mediaLinks[1].mediaPath, "/dev/media1");
  EXPECT_EQ(route->mediaLinks[2].mediaPath, "/dev/media0");

  ASSERT_EQ(OxActivateYamlRoutes(route), 0) << log.Text();
  // The shared csi2 link must be enabled on both graphs.
  for (const char* media : {"/dev/media0", "/dev/media1"}) {
    EXPECT_EQ(LinkFlags("csi2", 1, "rp1-cfe-csi2_ch0", 0, media),
              static_cast<uint32_t>(MEDIA_LNK_FL_ENABLED))
        << media;
  }
  // An immutable link is asked for with its own flags, which it keeps.
  EXPECT_EQ(LinkFlags("zeps 4-0048", 0, "csi2", 0),
            static_cast<uint32_t>(MEDIA_LNK_FL_ENABLED | MEDIA_LNK_FL_IMMUTABLE));

  // Reset is skipped on this board with a warning and still returns 0.
  EXPECT_EQ(OxResetActiveRoutes(), 0);
  EXPECT_TRUE(log.Logged("warning", "ResetActiveRoutes",
                         "On Raspberry Pi, route resetting is not needed. The route setting "
                         "function will be skipped."));
}

// With one receiver, the single link goes to /dev/media0 alone and an info message says so.
TEST_F(RouteBoard, OnASingleRaspberryPiReceiverTheLinksAreTheFirstGraphs) {
  InstallBoardFile("rpi5.yaml");
  const auto route = OxLoadRouteYaml(files.Write(
      "routes.yaml", "MediaLinks: [{enable: 1, src: 'csi2:1', dst: 'rp1-cfe-csi2_ch0:0'}]"));
  ASSERT_TRUE(route) << log.Text();
  ASSERT_EQ(route->mediaLinks.size(), 1u);
  EXPECT_TRUE(log.Logged("info", "ReadRouteDocument",
                         "No second camera receiver on this board: the media links are set on "
                         "/dev/media0 only."))
      << log.Text();
}

}  // namespace
