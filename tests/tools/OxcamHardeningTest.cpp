// oxcam on virtual boards and state folders that are broken, hostile or
// out of reach: each case ends with its exit status and says on standard
// error what was wrong, instead of crashing, hanging or pretending success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/DeviceStateStore.h"
#include "virtual/modules/ModuleState.h"

namespace {

namespace fs = std::filesystem;

// Arguments name files in the case's folder as "@/name".
constexpr const char* kFolder = "@";

std::shared_ptr<void> StateFileIsADirectory(const TempDir& folder) {
  fs::create_directories(folder.Path() + "/state/uvc-1e45-8022-200901010001.state");
  return nullptr;
}

std::shared_ptr<void> ModuleLockIsADirectory(const TempDir& folder) {
  fs::create_directories(folder.Path() + "/state/uvc-2b03-0c31-ABC123456-module.lock");
  return nullptr;
}

// A module state with an intact envelope and a boot-loader mode the module
// does not have.
std::shared_ptr<void> ModuleStateOutOfRange(const TempDir& folder) {
  ox::virt::ModuleSnapshot snapshot;
  snapshot.controls.assign(ox::virt::ModuleSnapshot::kControlBytes, 0);
  snapshot.bslMode = 2;
  ox::virt::DeviceStateStore(folder.Path() + "/state", "uvc-2b03-0c31-ABC123456-module")
      .Update([&](std::string& saved) {
        saved = ox::virt::EncodeSnapshot(snapshot);
        return true;
      });
  return nullptr;
}

// Aliases of aliases: 20 KB that would be 4 million frame rates.
std::shared_ptr<void> BoardOfAliasesOfAliases(const TempDir& folder) {
  std::string text =
      "uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n"
      "        frames: &F\n          - &f {size: 1x1, fps: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
      "1, 1, 1, 1]}\n";
  for (int i = 0; i < 254; ++i) text += "          - *f\n";
  text += "      - &m {fourcc: MJPG, frames: *F}\n";
  for (int i = 0; i < 253; ++i) text += "      - *m\n";
  folder.Write("laughs.yaml", text);
  return nullptr;
}

// The webcam's node as another process holds it while streaming: claimed
// through the shared state folder.
std::shared_ptr<void> WebcamStreamedElsewhere(const TempDir& folder) {
  struct Holder {
    std::shared_ptr<ox::virt::VirtualPlatform> board;
    int fd = -1;
    ~Holder() { board->Close(fd); }
  };
  auto holder = std::make_shared<Holder>();
  holder->board = ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{folder.Path() + "/state"});
  holder->fd = holder->board->Open("/dev/video0", O_RDWR);
  v4l2_requestbuffers buffers{};
  buffers.count = 4;
  buffers.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffers.memory = V4L2_MEMORY_MMAP;
  EXPECT_EQ(holder->board->Ioctl(holder->fd, VIDIOC_REQBUFS, &buffers), 0);
  return holder;
}

struct BadSurroundings {
  const char* name;
  // Prepares the folder, or null; what it gives is held while oxcam runs.
  std::shared_ptr<void> (*arrange)(const TempDir& folder);
  std::vector<std::string> arguments;
  int status;
  const char* message;  // on standard error
};

void PrintTo(const BadSurroundings& bad, std::ostream* out) {
  *out << bad.name;
}

class OxcamHardening : public ::testing::TestWithParam<BadSurroundings> {};

TEST_P(OxcamHardening, ExitsWithItsStatusAndSaysWhy) {
  TempDir folder;
  const std::shared_ptr<void> held = GetParam().arrange ? GetParam().arrange(folder) : nullptr;
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& word : arguments) {
    if (word.rfind(kFolder, 0) == 0) word.replace(0, 1, folder.Path());
  }
  const OxcamRun run = RunOxcam(arguments);
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

const std::vector<std::string> kWithState{"--virtual=default", "--state", "@/state"};

std::vector<std::string> WithState(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kWithState.begin(), kWithState.end());
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, OxcamHardening,
    ::testing::Values(
        // The device answers with the board's values.
        BadSurroundings{"StateFileIsADirectory", StateFileIsADirectory,
                        WithState({"get", "/dev/video0", "brightness"}), 0,
                        "uvc-1e45-8022-200901010001.state cannot be read (Is a directory)"},
        BadSurroundings{"ModuleStateOutOfRange", ModuleStateOutOfRange,
                        WithState({"get", "/dev/video2", "isp-gamma"}), 0,
                        "-module.state is corrupt (unreadable module state line \"bsl 2\")"},
        // A maker's module whose state cannot be kept fails every transfer
        // instead of printing zeros or claiming a write that the next run
        // will not find.
        BadSurroundings{"ModuleStateOutOfReachForI2cRead", ModuleLockIsADirectory,
                        WithState({"i2c", "read", "/dev/video2", "0x48", "0x313E"}), 1,
                        "oxcam: I2C read from 0x48 failed"},
        BadSurroundings{"ModuleStateOutOfReachForAp1302Read", ModuleLockIsADirectory,
                        WithState({"i2c", "ap1302-read", "/dev/video2", "0x0000"}), 1,
                        "oxcam: AP1302 register 0x0000 cannot be read"},
        BadSurroundings{"ModuleStateOutOfReachForAp1302Write", ModuleLockIsADirectory,
                        WithState({"i2c", "ap1302-write", "/dev/video2", "0x71EC", "0x0C01"}), 1,
                        "oxcam: AP1302 register 0x71EC cannot be written"},
        BadSurroundings{"ModuleStateOutOfReachForIspSet", ModuleLockIsADirectory,
                        WithState({"set", "/dev/video2", "isp-gamma", "1.8"}), 1,
                        "cannot set isp-gamma of /dev/video2"},
        // A camera that another process streams is busy, as with uvcvideo.
        BadSurroundings{"CameraStreamedByAnotherProcess", WebcamStreamedElsewhere,
                        WithState({"capture", "/dev/video0", "--count", "1"}), 1,
                        "oxcam: cannot start streaming from /dev/video0: device busy"},
        // Board files: read with a limit, bounded in what they expand to,
        // and named for what they are.
        BadSurroundings{"BoardFileWithoutEnd",
                        nullptr,
                        {"--virtual", "/dev/zero", "list"},
                        3,
                        "/dev/zero is larger than 4 MiB, more than a board file holds"},
        BadSurroundings{"BoardFileIsADirectory",
                        nullptr,
                        {"--virtual", "@/", "list"},
                        3,
                        "is a directory, not a board file"},
        BadSurroundings{"BoardFileOfAliasesOfAliases",
                        BoardOfAliasesOfAliases,
                        {"--virtual", "@/laughs.yaml", "list"},
                        3,
                        "laughs.yaml: line 278: the board expands to more than 100000 YAML "
                        "nodes"}),
    [](const ::testing::TestParamInfo<BadSurroundings>& info) { return info.param.name; });

}  // namespace
