// Choosing the board's capture media device on virtual boards.
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxMedia.h>

#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "virtual/Board.h"

using ox::virt::VirtualPlatform;

namespace {

// A board with one media device per model, /dev/media0 first; each with
// one entity.
std::unique_ptr<VirtualPlatform> MediaDevicesBoard(const std::vector<std::string>& models) {
  // Node numbers follow the order of models, so models {"vivid", "ipu6"} give /dev/media0 with
  // model vivid and entity e0, then /dev/media1 with ipu6 and e1.
  std::string text = "media-devices:\n";
  for (size_t i = 0; i < models.size(); ++i) {
    text += "  - {node: " + std::to_string(i) + ", driver: d, model: \"" + models[i] +
            "\", entities: [{name: e" + std::to_string(i) + ", interface: none}]}\n";
  }
  std::string error;
  auto board = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
  // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; a load
  // failure is reported with the loader's error text and the board is returned as it is.
  EXPECT_TRUE(board) << error;
  return board;
}

TEST(GetMediaDeviceTest, FirstNodeWhoseModelNamesAFamily) {
  struct Case {
    std::vector<std::string> models;
    std::string path;
    int family;
  };
  // Each case installs a new board, so nothing carries over between cases. The expected node is
  // the first whose model is recognised: in the second case vivid on media0 is passed over and
  // ipu6 on media1 is taken.
  for (const Case& c :
       {Case{{"unicam", "something else"}, "/dev/media0", MEDIA_FAMILY_RPI},
        Case{{"vivid", "ipu6"}, "/dev/media1", MEDIA_FAMILY_IPU6},
        Case{{"rp1-cfe", "x"}, "/dev/media0", MEDIA_FAMILY_RPI},
        Case{{"j721e TI-CSI2RX"}, "/dev/media0", MEDIA_FAMILY_TI},
        Case{{"NVIDIA Tegra Video Input Device"}, "/dev/media0", MEDIA_FAMILY_JETSON}}) {
    ox::platform::Install(MediaDevicesBoard(c.models));
    media_info info;
    // The first model is streamed with the failure so the case can be identified.
    ASSERT_EQ(OxGetMediaDevice(info), 0) << c.models[0];
    EXPECT_EQ(info.path, c.path);
    EXPECT_EQ(info.family, c.family);
  }
}

TEST(GetMediaDeviceTest, NodesAreTriedInByteOrderOfTheirPaths) {
  // /dev/media10 comes before /dev/media2.
  std::vector<std::string> models(11, "unknown");
  // Both of these models are expected to match, so only the order of trying decides the result; by
  // number media2 would come first.
  models[2] = "FSL Capture Media Device";
  models[10] = "unicam";
  ox::platform::Install(MediaDevicesBoard(models));
  media_info info;
  ASSERT_EQ(OxGetMediaDevice(info), 0);
  // Comparing "/dev/media10" with "/dev/media2" byte by byte, the first difference is '1' against
  // '2', so media10 is tried first.
  EXPECT_EQ(info.path, "/dev/media10");
  EXPECT_EQ(info.family, MEDIA_FAMILY_RPI);
}

TEST(GetMediaDeviceTest, NodesThatCannotBeUsedAreSkippedWithAWord) {
  auto board = MediaDevicesBoard({"unknown model", "ipu6", "unicam"});
  // Opening /dev/media1 fails with EBUSY, so its ipu6 model is never used and the search goes on
  // to media2.
  ASSERT_EQ(board->DenyOpening("/dev/media1", EBUSY), 0);
  ox::platform::Install(std::move(board));
  // The model mismatch is logged at debug level, so this level must be set before the probe for
  // the capture to see it.
  OxSetLogLevel(OX_LOG_LEVEL_DEBUG);
  LogCapture log;
  media_info info;
  ASSERT_EQ(OxGetMediaDevice(info), 0);
  EXPECT_EQ(info.path, "/dev/media2");
  // Only the skip at media0 is checked; it names the model that failed to match.
  EXPECT_TRUE(
      log.Logged("debug", "OxGetMediaDevice", "Media device model name not match: unknown model"))
      << log.Text();
}

TEST(GetMediaDeviceTest, NoUsableNodeLeavesTheRecordAlone) {
  auto board = MediaDevicesBoard({"unknown model"});
  ox::platform::Install(std::move(board));
  media_info info;
  // On failure -1 is returned and the default-constructed record keeps its empty path and
  // MEDIA_FAMILY_NONE.
  EXPECT_EQ(OxGetMediaDevice(info), -1);
  EXPECT_EQ(info.path, "");
  EXPECT_EQ(info.family, MEDIA_FAMILY_NONE);

  // An empty board with no media devices at all fails the same way.
  ox::platform::Install(std::make_unique<VirtualPlatform>());
  EXPECT_EQ(OxGetMediaDevice(info), -1);
  EXPECT_EQ(info.family, MEDIA_FAMILY_NONE);
}

}  // namespace
