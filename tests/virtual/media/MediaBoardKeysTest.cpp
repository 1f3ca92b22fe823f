// Board files with media graphs: mistakes are named by line and key, and
// every shipped board loads with its media device and its sensor.
#include <gtest/gtest.h>
#include <linux/media.h>

#include <filesystem>
#include <vector>

#include "virtual/media/MediaTestBoard.h"

namespace ox::virt {
namespace {

// One broken media device: a fragment spliced in after the device's driver and model keys, and the
// text its load error must contain.
struct BadGraph {
  const char* graph;  // the entities and links of one media device
  // Matched as a substring, so a case may give only the key path and reason and leave out the line
  // prefix.
  const char* message;
};

// A fragment may span a second line, indented four spaces like the first, so that links continue
// the same device mapping.
const BadGraph kBadGraphs[] = {
    {"entities: [{name: a, pads: [source]}]\n    links: [{source: \"a:0\", sink: \"b:0\"}]",
     "line 5: media-devices[0].links[0].sink: no entity named 'b'"},
    {"entities: [{name: a, pads: [source]}, {name: b, pads: [sink]}]\n"
     "    links: [{source: \"a:0\", sink: \"b:1\"}]",
     "media-devices[0].links[0].sink: pad 1 of 'b' is not a sink pad"},
    {"entities: [{name: a, pads: [sink]}, {name: b, pads: [sink]}]\n"
     "    links: [{source: \"a:0\", sink: \"b:0\"}]",
     "media-devices[0].links[0].source: pad 0 of 'a' is not a source pad"},
    {"entities: [{name: a, pads: [source]}]\n    links: [{source: a, sink: \"b:0\"}]",
     "media-devices[0].links[0].source: expected \"entity name:pad\", found 'a'"},
    {"entities: [{name: a}, {name: a}]",
     "media-devices[0].entities[1]: entity name 'a' given twice"},
    {"entities: [{name: a, id: 4}, {name: b, id: 4}]",
     "media-devices[0].entities[1]: entity id 4 given twice"},
    {"entities: [{name: a, function: laser}]",
     "media-devices[0].entities[0].function: unknown entity function 'laser'"},
    {"entities: [{name: a, pads: [{direction: source, formats: [{code: NV12, sizes: [1x1]}]}]}]",
     "media-devices[0].entities[0].pads[0].formats[0].code: unknown bus code 'NV12'"},
    {"entities: [{name: a, pads: [{direction: source, formats: [{code: Y8_1X8, sizes: "
     "[9x9-1x1]}]}]}]",
     "'9x9-1x1' is not a size range"},
    {"entities: [{name: a, pads: [sink, source], routes: [{sink: 1/0, source: 1/0}]}]",
     "media-devices[0].entities[0].routes[0].sink: pad 1 of 'a' is not a sink pad"},
    {"entities: [{name: a, pads: [sink, source], routes: [{sink: 0/64, source: 1/0}]}]",
     "routes[0].sink: stream 64 is above 63"},
    {"entities: [{name: a, interface: video, pads: [sink], routes: []}]",
     "media-devices[0].entities[0].routes: only a sub-device routes streams"},
    {"entities: [{name: a, interface: none, node: 3}]",
     "media-devices[0].entities[0].node: only a sub-device or video node has a node"},
    {"entities: [{name: a, colour: red}]", "media-devices[0].entities[0]: unknown key 'colour'"},
};

TEST(MediaBoardKeysTest, MistakesAreNamedByLineAndKey) {
  for (const BadGraph& bad : kBadGraphs) {
    const std::string text =
        std::string("media-devices:\n  - driver: d\n    model: m\n    ") + bad.graph + "\n";
    std::string error;
    // A refused board comes back null; the fragment is printed on failure to show which case
    // broke.
    EXPECT_EQ(LoadBoardText(text, error, BoardOptions{}), nullptr) << bad.graph;
    // The whole error is printed so its real wording can be compared with the expected message.
    EXPECT_NE(error.find(bad.message), std::string::npos) << error;
  }
}

// The UVC camera's node 0 and the video entity's node 0 both claim /dev/video0, and the refusal
// must name the entity.
TEST(MediaBoardKeysTest, NodeNumbersTakenTwiceAreRefused) {
  std::string error;
  const char* text = R"(
uvc-cameras: [{card: Cam, nodes: [0], metadata: false}]
media-devices:
  - {driver: d, model: m, entities: [{name: cap, interface: video, node: 0}]})";
  EXPECT_EQ(LoadBoardText(text, error, BoardOptions{}), nullptr);
  EXPECT_NE(error.find("entity 'cap': /dev/video0 is taken twice"), std::string::npos) << error;
}

// The entity names a ZEPS sensor carries: the driver, a space, bus-address.
bool HasZepsSensor(const std::vector<media_v2_entity>& entities) {
  // rfind from position 0 looks only at the start, so this is a prefix test. The trailing space in
  // 'zeps ' keeps a bare 'zeps' name from counting, and the function must also be a camera sensor.
  for (const media_v2_entity& entity : entities) {
    if (std::string(entity.name).rfind("zeps ", 0) == 0 &&
        entity.function == MEDIA_ENT_F_CAM_SENSOR)
      return true;
  }
  // An empty entity list has no sensor.
  return false;
}

TEST(MediaBoardKeysTest, EveryShippedBoardLoadsWithItsMediaGraph) {
  // Counts loaded boards, so an empty directory cannot pass with nothing checked.
  size_t boards = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(ORVANESDK_SOURCE_DATA_DIR "/boards")) {
    const std::string path = entry.path().string();
    // The file name without its extension, used to pick out the boards that have no media graph.
    const std::string name = entry.path().stem().string();
    std::string error;
    auto board = LoadBoardFile(path, error, BoardOptions{});
    // Every entry in the directory is loaded, whatever its extension, and each must load.
    ASSERT_NE(board, nullptr) << error;
    ++boards;
    // The i.MX6S has no media controller; its sensor is a sub-device only.
    // The bare board has no camera pipeline at all, only its module's bus.
    const auto medias = board->ListDirectory("/sys/bus/media/devices");
    if (name == "imx6s" || name == "bare-i2c") {
      // The listing may be absent or empty; either counts as having no media device.
      EXPECT_FALSE(medias && !medias->empty()) << path;
      continue;
    }
    ASSERT_TRUE(medias && !medias->empty()) << path;
    bool sensor = false;
    for (const std::string& media : *medias) {
      // Each entry under /sys/bus/media/devices is a node name such as media0, which is opened
      // under /dev.
      const int fd = board->Open("/dev/" + media, O_RDWR);
      ASSERT_GE(fd, 0) << path << " " << media;
      // The first request has null array pointers, so the board fills in only the counts.
      media_v2_topology topology{};
      ASSERT_EQ(board->Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology), 0) << path;
      std::vector<media_v2_entity> entities(topology.num_entities);
      // The second request writes the entities into the vector sized from that count.
      topology.ptr_entities = reinterpret_cast<uintptr_t>(entities.data());
      ASSERT_EQ(board->Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology), 0) << path;
      // The flag collects over all media devices of a board, so one device with a sensor is
      // enough. The vimc board passes without a ZEPS-named entity.
      sensor |= name == "vimc" || HasZepsSensor(entities);
      board->Close(fd);
    }
    EXPECT_TRUE(sensor) << path << " has no ZEPS sensor entity";
  }
  // At least two boards must have been loaded.
  EXPECT_GE(boards, 2u);
}

// A sensor's sub-device hangs from its I2C client; a driver without a media
// controller still makes its nodes.
TEST(MediaBoardKeysTest, SensorsHangFromTheirI2cClients) {
  std::string error;
  auto imx8mm =
      LoadBoardFile(ORVANESDK_SOURCE_DATA_DIR "/boards/imx8mm.yaml", error, BoardOptions{});
  ASSERT_NE(imx8mm, nullptr) << error;
  // The client 1-0048 carries the sensor's sub-device under its video4linux folder, while its own
  // name file holds only the driver name.
  EXPECT_EQ(imx8mm->ListDirectory("/sys/bus/i2c/devices/1-0048/video4linux"),
            std::vector<std::string>{"v4l-subdev0"});
  EXPECT_EQ(imx8mm->ReadFile("/sys/bus/i2c/devices/1-0048/name"), "zeps\n");

  auto imx6s = LoadBoardFile(ORVANESDK_SOURCE_DATA_DIR "/boards/imx6s.yaml", error, BoardOptions{});
  ASSERT_NE(imx6s, nullptr) << error;
  // Without a media controller there is no /dev/media0, yet the sub-device and the capture node
  // still exist with their names.
  EXPECT_EQ(imx6s->Stat("/dev/media0").type, platform::PathType::Missing);
  EXPECT_EQ(imx6s->ReadFile("/sys/class/video4linux/v4l-subdev0/name"), "zeps 2-0048\n");
  EXPECT_EQ(imx6s->ReadFile("/sys/class/video4linux/video0/name"), "i.MX6S_CSI\n");
}

}  // namespace
}  // namespace ox::virt
