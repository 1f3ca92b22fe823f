// Route files that do not load: faults of form, entity names the board
// lacks, entities without nodes. Nothing is applied, and the log says why.
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxRoutes.h>

#include "e2e/RouteBoard.h"

namespace {

// One file the loader must refuse; name becomes the test's suffix, yaml is the file's text.
struct RefusedFile {
  const char* name;
  std::string yaml;
  std::string message;  // what the error log carries
};

// Joins the simulated board of RouteBoard with one RefusedFile as the test parameter.
class RefusedRouteFiles : public RouteBoard, public testing::WithParamInterface<RefusedFile> {};

// Every case runs on the imx95 board; the check is that the log holds "[error] " followed by the
// message, so a message of only kError checks the kind of error, not its detail.
TEST_P(RefusedRouteFiles, LoadNothingAndSayWhy) {
  InstallBoardFile("imx95.yaml");
  const std::shared_ptr<OxRoute> route =
      OxLoadRouteYaml(files.Write("routes.yaml", GetParam().yaml));
  EXPECT_EQ(route, nullptr);
  EXPECT_TRUE(log.Contains("[error] " + GetParam().message)) << log.Text();
}

// Prefix of form errors; cases giving only this prefix leave the detail unchecked.
const char kError[] = "Read YAML file error: ";

// `items` route items, each an alias of one with `links` disabled entries.
std::string AliasedEntries(int items, int links) {
  // AliasedEntries(2, 2) gives "links: &links [{enable: 0}, {enable: 0}]" then "Routes: [&item
  // {device: crossbar, links: *links}, *item]": one anchored item and items-1 aliases of it.
  std::string text = "links: &links [";
  // Only the first entry is written without a leading comma.
  for (int i = 0; i < links; ++i) text += i ? ", {enable: 0}" : "{enable: 0}";
  text += "]\nRoutes: [&item {device: crossbar, links: *links}";
  for (int i = 1; i < items; ++i) text += ", *item";
  return text + "]\n";
}

// Route pads and streams must fit 0 to 2147483647, link pads 0 to 65535; 99999999999 overflows an
// int, and -1 falls below the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRouteFiles,
    testing::Values(
        RefusedFile{"NotYaml", "Routes: [ {device: crossbar", kError},
        RefusedFile{"NotAMapping", "- crossbar\n",
                    std::string(kError) + "the file is not a mapping of Routes and MediaLinks"},
        RefusedFile{"RoutesNotAList", "Routes: {device: crossbar}\n",
                    std::string(kError) + "Routes is not a list"},
        RefusedFile{"DeviceNotText", "Routes: [{device: [crossbar], links: []}]\n",
                    std::string(kError) + "\"device\" of an entry of Routes is not text"},
        RefusedFile{"EnableNotAnInteger",
                    "Routes: [{device: crossbar, links: [{enable: yes, src: 0/0, dst: 3/0}]}]\n",
                    kError},
        RefusedFile{"EnableAFraction",
                    "MediaLinks: [{enable: 1.5, src: 'crossbar:3', dst: 'mxc_isi.0:0'}]\n", kError},
        RefusedFile{"EnableMissing", "MediaLinks: [{src: 'crossbar:3', dst: 'mxc_isi.0:0'}]\n",
                    kError},
        RefusedFile{"SrcMissing", "Routes: [{device: crossbar, links: [{enable: 1, dst: 3/0}]}]\n",
                    std::string(kError) + "a route of 'crossbar' has no \"src\""},
        RefusedFile{"SrcWithoutSeparator",
                    "Routes: [{device: crossbar, links: [{enable: 1, src: '0', dst: 3/0}]}]\n",
                    std::string(kError) + "src '0' lacks \"/\" and what follows it"},
        RefusedFile{"DstWithoutStream",
                    "Routes: [{device: crossbar, links: [{enable: 1, src: 0/0, dst: '3/'}]}]\n",
                    std::string(kError) + "dst '3/' lacks \"/\" and what follows it"},
        RefusedFile{"PadNotANumber",
                    "Routes: [{device: crossbar, links: [{enable: 1, src: x/0, dst: 3/0}]}]\n",
                    std::string(kError) + "pad 'x' is not a number"},
        RefusedFile{"StreamTooLarge",
                    "Routes: [{device: crossbar, links: [{enable: 1, src: 0/99999999999, dst: "
                    "3/0}]}]\n",
                    std::string(kError) + "stream '99999999999' does not fit an int"},
        RefusedFile{"NegativePad",
                    "Routes: [{device: crossbar, links: [{enable: 1, src: -1/0, dst: 3/0}]}]\n",
                    std::string(kError) + "pad '-1' is not between 0 and 2147483647"},
        RefusedFile{"LinkWithoutSeparator",
                    "MediaLinks: [{enable: 1, src: crossbar, dst: 'mxc_isi.0:0'}]\n",
                    std::string(kError) + "src 'crossbar' lacks \":\" and what follows it"},
        // The kernel's link request carries 16-bit pad indexes: 65539 would
        // be pad 3.
        RefusedFile{"LinkPadBeyondTheKernels",
                    "MediaLinks: [{enable: 1, src: 'crossbar:65539', dst: 'mxc_isi.0:0'}]\n",
                    std::string(kError) + "pad '65539' is not between 0 and 65535"},
        RefusedFile{"UnknownDevice",
                    "Routes: [{device: crossbar2, links: [{enable: 1, src: 0/0, dst: 3/0}]}]\n",
                    "'crossbar2' does not correspond to a valid media entity on this platform."},
        // Names are looked up before the numbers are read.
        RefusedFile{"UnknownLinkSink",
                    "MediaLinks: [{enable: 1, src: 'crossbar:3', dst: 'mxc_isi.9:x'}]\n",
                    "'mxc_isi.9' does not correspond to a valid media entity on this platform."},
        // Aliases are walked each time they are met: 64 route items of 64
        // entries each.
        RefusedFile{"AliasesBeyondTheLimit", AliasedEntries(64, 64),
                    std::string(kError) + "more than 4096 entries"}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

// A missing path and an empty path fail the same way, with one message.
TEST_F(RouteBoard, AMissingFileIsRefusedBeforeTheBoardIsRead) {
  InstallBoardFile("imx95.yaml");
  EXPECT_EQ(OxLoadRouteYaml(files.Path() + "/none.yaml"), nullptr);
  EXPECT_EQ(OxLoadRouteYaml(""), nullptr);
  EXPECT_TRUE(
      log.Logged("error", "OxLoadRouteYaml",
                 "Fail to read the YAML file. Please ensure the YAML file path is correct."))
      << log.Text();
}

// A folder is opened but cannot be read, so the form-error prefix is followed by "cannot read" and
// the path.
TEST_F(RouteBoard, AFolderIsNoRouteFile) {
  InstallBoardFile("imx95.yaml");
  EXPECT_EQ(OxLoadRouteYaml(files.Path()), nullptr);
  EXPECT_TRUE(log.Contains("[error] Read YAML file error: cannot read " + files.Path()))
      << log.Text();
}

// Only entries with enable 1 are kept: enable 0 and enable 2 are both dropped, the latter's
// unreadable src and dst raising no error; "crossbar: 1" shows a blank before the pad number is
// read, and the Comment and note keys are ignored.
TEST_F(RouteBoard, DisabledEntriesAreLeftOutAndUnknownKeysIgnored) {
  InstallBoardFile("imx95.yaml");
  const auto route = OxLoadRouteYaml(files.Write("routes.yaml", R"yaml(
Comment: for the second port
Routes:
  - device: crossbar
    links:
      - {enable: 0, src: "1/0", dst: "4/0"}
      - {enable: 2, src: "x", dst: "y"}
MediaLinks:
  - {enable: 1, src: "csidev-4ad40000.csi:1", dst: "crossbar: 1", note: blanks before a number}
)yaml"));
  ASSERT_TRUE(route) << log.Text();
  // Both route entries were dropped, so no routing table will be written.
  EXPECT_TRUE(route->routes.empty());
  ASSERT_EQ(route->mediaLinks.size(), 1u);
  EXPECT_EQ(route->mediaLinks[0].srcPad, 1);
  EXPECT_EQ(route->mediaLinks[0].dstPad, 1);

  // Activation then only enables the link and sets the entities' formats.
  ASSERT_EQ(OxActivateYamlRoutes(route), 0) << log.Text();
  // With no routes applied, the crossbar keeps the board's route.
  EXPECT_EQ(RoutesOf("crossbar"), std::vector<std::string>{"0/0->3/0"});
  EXPECT_EQ(LinkFlags("csidev-4ad40000.csi", 1, "crossbar", 1),
            static_cast<uint32_t>(MEDIA_LNK_FL_ENABLED));
  // Formats are set even when the file holds no routes.
  EXPECT_EQ(FormatOf("mxc_isi.3", 0, 0), "640x480/0x200f");
}

// routes[1] is the shipped file's second entry, crossbar 1/0->4/0, with the crossbar's node as its
// path; the link's ids are checked against a graph populated here independently of the loader.
TEST_F(RouteBoard, ARouteCarriesTheSubdeviceNodeAndTheLinkTheEntityIds) {
  InstallBoardFile("imx95.yaml");
  const auto route = OxLoadRouteYaml(kRoutesDir + "imx95.yaml");
  ASSERT_TRUE(route) << log.Text();
  ASSERT_EQ(route->routes.size(), 2u);
  EXPECT_EQ(route->routes[1].subdevPath, NodeOf("crossbar"));
  EXPECT_EQ(route->routes[1].srcPad, 1);
  EXPECT_EQ(route->routes[1].srcStream, 0);
  EXPECT_EQ(route->routes[1].dstPad, 4);
  EXPECT_EQ(route->routes[1].dstStream, 0);
  libCamera::MediaDevice graph("/dev/media0");
  ASSERT_EQ(graph.populate(), 0);
  EXPECT_EQ(route->mediaLinks[0].srcEntityId,
            static_cast<int32_t>(graph.getEntityByName("csidev-4ad40000.csi")->id));
  EXPECT_EQ(route->mediaLinks[0].dstEntityId,
            static_cast<int32_t>(graph.getEntityByName("crossbar")->id));
}

// A crossbar beside a lens, which has no node.
const char kLensBoard[] = R"yaml(
media-devices:
  - driver: mxc-isi
    model: FSL Capture Media Device
    entities:
      - {name: zeps 1-0048, function: camera-sensor, pads: [source]}
      - name: crossbar
        function: video-mux
        pads: [sink, source]
        routes: [{sink: 0/0, source: 1/0}]
      - {name: lens, function: lens, interface: none}
      - {name: mxc_isi.0.capture, function: io-v4l, interface: video, pads: [sink]}
    links:
      - {source: "zeps 1-0048:0", sink: "crossbar:0", enabled: true}
      - {source: "crossbar:1", sink: "mxc_isi.0.capture:0", enabled: true}
)yaml";

// The lens has interface none, so it has no node: a route naming it is refused at load, and a
// reset fails with -1 before touching any sub-device.
TEST_F(RouteBoard, EntitiesWithoutNodesAreRefusedAsRoutersAndStopAResetBeforeAnyChange) {
  InstallBoardText(kLensBoard);
  EXPECT_EQ(OxLoadRouteYaml(files.Write(
                "lens.yaml", "Routes: [{device: lens, links: [{enable: 1, src: 0/0, dst: 1/0}]}]")),
            nullptr);
  EXPECT_TRUE(log.Logged("error", "ReadRoutes", "Failed to retrieve the device path."))
      << log.Text();

  // Cleared so the reset's check cannot match the load's message.
  log.Clear();
  EXPECT_EQ(OxResetActiveRoutes(), -1);
  EXPECT_TRUE(log.Logged("error", "ResetActiveRoutes", "Failed to retrieve the device path."))
      << log.Text();
  // The crossbar keeps the board's route, so the reset changed nothing.
  EXPECT_EQ(RoutesOf("crossbar"), std::vector<std::string>{"0/0->1/0"});
}

// A board with no media devices: loading fails in GetValidEntity, and the reset fails the same
// way.
TEST_F(RouteBoard, ABoardWithoutCaptureGraphLoadsNothing) {
  InstallBoardText("board: {kernel-release: 6.6.0}\n");
  EXPECT_EQ(OxLoadRouteYaml(kRoutesDir + "imx95.yaml"), nullptr);
  EXPECT_TRUE(log.Logged("error", "GetValidEntity", "Failed to create MediaDevice"));
  EXPECT_TRUE(log.Logged("error", "ReadRouteConfig", "Failed to retrieve valid entities."));
  log.Clear();
  EXPECT_EQ(OxResetActiveRoutes(), -1);
  EXPECT_TRUE(log.Logged("error", "ResetActiveRoutes", "Failed to create MediaDevice"));
}

TEST_F(RouteBoard, ABusyMediaNodeIsPassedOver) {
  // Debug level is needed for the busy-node message to reach the log.
  OxSetLogLevel(OX_LOG_LEVEL_DEBUG);
  InstallBoardFile("imx95.yaml");
  // The only graph is busy, so it is passed over and no entities are found.
  board->DenyOpening("/dev/media0", EBUSY);
  EXPECT_EQ(OxLoadRouteYaml(kRoutesDir + "imx95.yaml"), nullptr);
  EXPECT_TRUE(log.Logged("debug", "CreateMediaDevice", "MediaDevice already open: /dev/media0"))
      << log.Text();
  EXPECT_TRUE(log.Logged("error", "ReadRouteConfig", "Failed to retrieve valid entities."));
}

}  // namespace
