// oxcam routes on the virtual i.MX 95 board, each run a process of its own
// sharing one state folder: what one run sets, the next one's oxcam media
// shows, and the camera behind a new route is in the next one's list.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

// Runs oxcam's routes commands on the virtual i.MX 95 board, each call a separate process with one
// state folder per test, and reads the result back through later runs of list and media. load only
// prints the routes and links of a route file. activate enables them, after which a second camera
// is listed. reset empties every routing table. The refusal test also checks the exit status and
// message for each kind of bad input.
const std::string kImx95 = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/imx95.yaml";
const std::string kImx95Routes = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/routes/imx95.yaml";

class OxcamRoutes : public testing::Test {
 protected:
  OxcamRun Run(std::vector<std::string> arguments) {
    // The board and the state folder go first, so each run of one test sees the same board and the
    // routes stored by earlier runs.
    arguments.insert(arguments.begin(), {"--virtual", kImx95, "--state", state.Path()});
    return RunOxcam(arguments);
  }

  // The crossbar as oxcam --json media reads it.
  const rapidjson::Value& Crossbar(rapidjson::Document& graph) {
    const OxcamRun run = Run({"--json", "media"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(graph.Parse(run.out.c_str()).HasParseError()) << run.out;
    for (const auto& entity : graph["entities"].GetArray()) {
      if (std::string(entity["name"].GetString()) == "crossbar") return entity;
    }
    ADD_FAILURE() << "no crossbar in " << run.out;
    return graph;
  }

  TempDir state;
  TempDir files;
};

TEST_F(OxcamRoutes, LoadShowsWhatTheFileSetsWithoutSettingIt) {
  OxcamRun run = Run({"routes", "load", kImx95Routes});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  /dev/v4l-subdev3: 1/0 -> 4/0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  /dev/media0: \"csidev-4ad40000.csi\":1 -> \"crossbar\":1\n"),
            std::string::npos)
      << run.out;

  run = Run({"--json", "routes", "load", kImx95Routes});
  ASSERT_EQ(run.status, 0) << run.err;
  rapidjson::Document route;
  ASSERT_FALSE(route.Parse(run.out.c_str()).HasParseError()) << run.out;
  // The file holds two routes, and the second's source pad is 4, matching the "1/0 -> 4/0" line of
  // the text form.
  ASSERT_EQ(route["routes"].Size(), 2u);
  EXPECT_EQ(route["routes"][1]["source"]["pad"].GetInt(), 4);
  EXPECT_STREQ(route["links"][0]["sink_entity"].GetString(), "crossbar");

  rapidjson::Document graph;
  // load must leave the board unchanged: the crossbar still has its single initial route.
  EXPECT_EQ(Crossbar(graph)["routes"].Size(), 1u);
}

TEST_F(OxcamRoutes, ActivateThenResetAsTheNextRunsSeeIt) {
  // The second module has no path to a capture node until its route is on.
  OxcamRun run = Run({"list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0: ZEPS-AR0234-C (/dev/video0)\n");

  run = Run({"routes", "activate", kImx95Routes});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run({"list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0: ZEPS-AR0234-C (/dev/video0)\n1: ZEPS-AR0234-C (/dev/video1)\n");

  run = Run({"media"});
  ASSERT_EQ(run.status, 0) << run.err;
  // After activation, both crossbar routes are printed as active, in route order.
  EXPECT_NE(run.out.find("\trouting:\n\t\t0/0 -> 3/0 [ACTIVE]\n\t\t1/0 -> 4/0 [ACTIVE]\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\t\t-> \"crossbar\":1 [ENABLED]\n"), std::string::npos) << run.out;
  {
    rapidjson::Document graph;
    const rapidjson::Value& crossbar = Crossbar(graph);
    ASSERT_EQ(crossbar["routes"].Size(), 2u);
    EXPECT_EQ(crossbar["routes"][1]["sink_pad"].GetInt(), 1);
    EXPECT_TRUE(crossbar["routes"][1]["active"].GetBool());
    // The crossbar's second pad carries a format 640 wide once its route is on.
    EXPECT_EQ(crossbar["pads"][1]["format"]["width"].GetInt(), 640);
  }

  run = Run({"routes", "reset"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "/dev/media0: every routing table emptied\n");
  rapidjson::Document graph;
  // After reset, the crossbar has no routes at all, fewer than the one it started with.
  EXPECT_EQ(Crossbar(graph)["routes"].Size(), 0u);
}

TEST_F(OxcamRoutes, ExitStatusesSayWhatWentWrong) {
  // These route files cannot be applied to this board: one names an entity the board lacks, and
  // one only disables a link.
  const std::string unknown = files.Write(
      "unknown.yaml", "Routes: [{device: crossbar9, links: [{enable: 1, src: 0/0, dst: 3/0}]}]\n");
  const std::string disabled =
      files.Write("disabled.yaml", "MediaLinks: [{enable: 0, src: 'crossbar:3', dst: 'x:0'}]\n");
  // This board file has a kernel release but no media graph.
  const std::string noGraph = files.Write("board.yaml", "board: {kernel-release: 6.6.0}\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  for (const Case& c : {
           // The statuses are 3 for a missing file, 1 for a file that does not fit the board, 2
           // for a file that enables nothing, and 64 for a missing subcommand or file argument.
           Case{{"routes", "load", files.Path() + "/none.yaml"}, 3, "No such file"},
           Case{{"routes", "activate", unknown}, 1, "do not fit this board"},
           Case{{"routes", "activate", disabled}, 2, "enables no route and no link"},
           Case{{"routes"}, 64, "subcommand is required"},
           Case{{"routes", "load"}, 64, "file"},
       }) {
    const OxcamRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.back() << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // RunOxcam is called directly, not through Run, so this board file replaces the i.MX 95 board;
  // the missing media device also gives 3.
  const OxcamRun run = RunOxcam({"--virtual", noGraph, "routes", "reset"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("no capture media device"), std::string::npos) << run.err;
  // The library says which entity the board lacks.
  EXPECT_NE(Run({"routes", "load", unknown}).err.find("'crossbar9' does not correspond"),
            std::string::npos);

  // --help after the subcommand prints that subcommand's help and succeeds.
  const OxcamRun help = Run({"routes", "activate", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Route file"), std::string::npos) << help.out;
}

}  // namespace
