// The example route files on the i.MX 95 and TI board templates, loaded,
// activated and reset through the route entry points: what the simulated
// sub-devices and media nodes hold afterwards.
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxRoutes.h>

#include "e2e/RouteBoard.h"

namespace {

struct RoutedEntity {
  std::string name;
  std::vector<std::string> before;  // the board's routes
  std::vector<std::string> after;   // once the file is activated
  // The ends the file routes: each takes 640x480 UYVY8_1X16.
  std::vector<std::pair<uint32_t, uint32_t>> formattedEnds;
};

struct EnabledLink {
  std::string source;
  unsigned sourcePad;
  std::string sink;
  unsigned sinkPad;
};

struct ExampleCase {
  const char* name;
  std::string board;
  std::string routes;
  std::vector<RoutedEntity> routed;
  EnabledLink link;
  // Sub-devices whose pad 0 takes the route format after activation, and
  // what they make of it.
  std::vector<std::pair<std::string, std::string>> entityFormats;
};

const std::string kRouteFormat = "640x480/0x200f";

class ExampleRouteFiles : public RouteBoard, public testing::WithParamInterface<ExampleCase> {};

TEST_P(ExampleRouteFiles, ActivateSetsRoutesLinksAndFormatsAndResetEmptiesTheTables) {
  const ExampleCase& example = GetParam();
  InstallBoardFile(example.board);
  const EnabledLink& link = example.link;
  for (const RoutedEntity& entity : example.routed)
    EXPECT_EQ(RoutesOf(entity.name), entity.before) << entity.name;
  EXPECT_EQ(LinkFlags(link.source, link.sourcePad, link.sink, link.sinkPad), 0u);

  const std::shared_ptr<OxRoute> route = OxLoadRouteYaml(kRoutesDir + example.routes);
  ASSERT_TRUE(route) << log.Text();
  EXPECT_EQ(route->path, kRoutesDir + example.routes);
  ASSERT_EQ(route->mediaLinks.size(), 1u);
  EXPECT_EQ(route->mediaLinks[0].mediaPath, "/dev/media0");
  ASSERT_EQ(OxActivateYamlRoutes(route), 0) << log.Text();

  for (const RoutedEntity& entity : example.routed) {
    EXPECT_EQ(RoutesOf(entity.name), entity.after) << entity.name;
    for (const auto& [pad, stream] : entity.formattedEnds)
      EXPECT_EQ(FormatOf(entity.name, pad, stream), kRouteFormat)
          << entity.name << " " << pad << "/" << stream;
    // Routed by a client that declared streams, as stream 1 needs.
    if (!entity.formattedEnds.empty())
      EXPECT_EQ(Subdev(entity.name).LastClientCapabilities() & V4L2_SUBDEV_CLIENT_CAP_STREAMS,
                V4L2_SUBDEV_CLIENT_CAP_STREAMS)
          << entity.name;
  }
  EXPECT_EQ(LinkFlags(link.source, link.sourcePad, link.sink, link.sinkPad),
            static_cast<uint32_t>(MEDIA_LNK_FL_ENABLED));
  for (const auto& [entity, format] : example.entityFormats)
    EXPECT_EQ(FormatOf(entity, 0, 0), format) << entity;

  // A route is a description: activating it again gives the same state.
  ASSERT_EQ(OxActivateYamlRoutes(route), 0) << log.Text();
  for (const RoutedEntity& entity : example.routed)
    EXPECT_EQ(RoutesOf(entity.name), entity.after) << entity.name;

  ASSERT_EQ(OxResetActiveRoutes(), 0) << log.Text();
  for (const RoutedEntity& entity : example.routed)
    EXPECT_EQ(RoutesOf(entity.name), std::vector<std::string>()) << entity.name;
  // Links are only ever enabled.
  EXPECT_EQ(LinkFlags(link.source, link.sourcePad, link.sink, link.sinkPad),
            static_cast<uint32_t>(MEDIA_LNK_FL_ENABLED));
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ExampleRouteFiles,
    testing::Values(
        ExampleCase{
            "Imx95",
            "imx95.yaml",
            "imx95.yaml",
            {{"crossbar", {"0/0->3/0"}, {"0/0->3/0", "1/0->4/0"}, {{0, 0}, {3, 0}, {1, 0}, {4, 0}}},
             {"csidev-4ad30000.csi", {"0/0->1/0"}, {"0/0->1/0"}, {}},
             {"csidev-4ad40000.csi", {"0/0->1/0"}, {"0/0->1/0"}, {}}},
            {"csidev-4ad40000.csi", 1, "crossbar", 1},
            {{"mxc_isi.0", kRouteFormat},
             {"mxc_isi.7", kRouteFormat},
             // The sensors take their nearest size.
             {"zeps 2-0048", "1280x720/0x200f"},
             {"zeps 3-0048", "1280x720/0x200f"}}},
        ExampleCase{"Ti",
                    "ti.yaml",
                    "ti.yaml",
                    {{"cdns_csi2rx.30101000.csi-bridge",
                      {"0/0->1/0"},
                      {"0/0->1/0", "0/1->1/1"},
                      {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
                     {"30102000.ticsi2rx",
                      {"0/0->1/0"},
                      {"0/0->1/0", "0/1->2/1"},
                      {{0, 0}, {1, 0}, {0, 1}, {2, 1}}}},
                    {"30102000.ticsi2rx", 2, "30102000.ticsi2rx context 1", 0},
                    {{"zeps 2-0048", kRouteFormat}}}),
    [](const testing::TestParamInfo<ExampleCase>& info) { return std::string(info.param.name); });

}  // namespace
