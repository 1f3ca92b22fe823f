// Device state in a state folder outlives the process and is shared safely
// by processes that simulate the same device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "virtual/Board.h"
#include "virtual/DeviceStateStore.h"

namespace ox::virt {
namespace {

class StateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/oxvirtual-state-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::unique_ptr<VirtualPlatform> Board() {
    auto board = LoadDefaultBoard(BoardOptions{folder});
    EXPECT_TRUE(board);
    return board;
  }

  static int Set(VirtualPlatform& board, uint32_t id, int32_t value) {
    const int fd = board.Open("/dev/video0", O_RDWR);
    v4l2_control control{id, value};
    const int result = board.Ioctl(fd, VIDIOC_S_CTRL, &control);
    board.Close(fd);
    return result;
  }

  static int32_t Get(VirtualPlatform& board, uint32_t id) {
    const int fd = board.Open("/dev/video0", O_RDWR);
    v4l2_control control{id, 0};
    EXPECT_EQ(board.Ioctl(fd, VIDIOC_G_CTRL, &control), 0);
    board.Close(fd);
    return control.value;
  }

  std::string folder;
};

TEST_F(StateFolderTest, AValueSetOnOneBoardIsFoundByTheNext) {
  {
    auto first = Board();
    ASSERT_EQ(Set(*first, V4L2_CID_BRIGHTNESS, -33), 0);
  }
  auto second = Board();
  EXPECT_EQ(Get(*second, V4L2_CID_BRIGHTNESS), -33);
  EXPECT_EQ(Get(*second, V4L2_CID_CONTRAST), 32);  // untouched: the board's default
  // Another camera of the board keeps its own state.
  const int fd = second->Open("/dev/video2", O_RDWR);
  v4l2_control control{V4L2_CID_BRIGHTNESS, 1};
  ASSERT_EQ(second->Ioctl(fd, VIDIOC_G_CTRL, &control), 0);
  EXPECT_EQ(control.value, 0);
}

TEST_F(StateFolderTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
  auto board = Board();
  // Each process sets its own controls many times over; every write is a
  // read-modify-write of the same file.
  const uint32_t controls[2][2] = {{V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST},
                                   {V4L2_CID_SATURATION, V4L2_CID_GAIN}};
  constexpr int kRounds = 200;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      auto own = LoadDefaultBoard(BoardOptions{folder});
      bool ok = own != nullptr;
      for (int round = 1; ok && round <= kRounds; ++round) {
        for (uint32_t id : controls[child]) ok = Set(*own, id, round % 60) == 0;
      }
      std::_Exit(ok ? 0 : 1);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const auto& own : controls) {
    for (uint32_t id : own) EXPECT_EQ(Get(*board, id), kRounds % 60) << std::hex << id;
  }
}

TEST_F(StateFolderTest, ACorruptStateFileIsReportedAndReplaced) {
  {
    auto first = Board();
    ASSERT_EQ(Set(*first, V4L2_CID_BRIGHTNESS, 20), 0);
  }
  std::string stateFile;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".state") stateFile = entry.path();
  }
  ASSERT_FALSE(stateFile.empty());
  std::ofstream(stateFile, std::ios::app) << "garbage";

  auto second = Board();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Get(*second, V4L2_CID_BRIGHTNESS), 0);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("is corrupt"), std::string::npos) << messages;
  EXPECT_NE(messages.find(stateFile), std::string::npos) << messages;

  ASSERT_EQ(Set(*second, V4L2_CID_CONTRAST, 40), 0);
  auto third = Board();
  EXPECT_EQ(Get(*third, V4L2_CID_CONTRAST), 40);
  EXPECT_EQ(Get(*third, V4L2_CID_BRIGHTNESS), 0);
}

// A state file that is no file at all (a directory in its place) is a bad
// state file like a corrupt one: reported by name, and the device answers
// with the board's values; it cannot keep a change there, so a set fails.
TEST_F(StateFolderTest, AStateFileThatIsADirectoryIsReportedAndTheBoardsValuesServe) {
  const std::string stateFile = folder + "/uvc-1e45-8022-200901010001.state";
  std::filesystem::create_directory(stateFile);
  auto board = Board();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Get(*board, V4L2_CID_CONTRAST), 32);
  EXPECT_EQ(Set(*board, V4L2_CID_BRIGHTNESS, 7), -1);
  EXPECT_EQ(errno, EIO);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("state file " + stateFile + " cannot be read (Is a directory)"),
            std::string::npos)
      << messages;
}

// A state folder that does not exist yet holds no state: reading says
// nothing, and the first change makes the folder.
TEST_F(StateFolderTest, AFolderThatDoesNotExistYetIsMadeByTheFirstChange) {
  folder += "/new/state";
  auto board = Board();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Get(*board, V4L2_CID_BRIGHTNESS), 0);
  EXPECT_EQ(Get(*board, V4L2_CID_CONTRAST), 32);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(Set(*board, V4L2_CID_BRIGHTNESS, 12), 0);
  EXPECT_EQ(Get(*Board(), V4L2_CID_BRIGHTNESS), 12);
}

// A board file edited between runs may no longer offer a value that the
// state folder kept: the camera starts from the board's values instead of
// answering with a value outside its own range or menu.
TEST_F(StateFolderTest, AValueTheEditedBoardNoLongerTakesIsNotReadBack) {
  struct Edit {
    const char* control;
    uint32_t id;
    int32_t kept;
    const char* edited;  // the control's settings in the edited board file
    int32_t defaultValue;
  };
  const Edit edits[] = {
      {"gamma", V4L2_CID_GAMMA, 400, "{maximum: 300}", 100},
      {"power-line-frequency", V4L2_CID_POWER_LINE_FREQUENCY, 2, "{menu: [0, 1]}", 1},
      {"gain", V4L2_CID_GAIN, 7, "{step: 5}", 0},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.control);
    const BoardOptions options{folder + "/" + edit.control};
    const auto board = [&](const std::string& settings) {
      std::string error;
      auto made = LoadBoardText(
          "uvc-cameras:\n  - card: Webcam\n    serial: \"7\"\n"
          "    controls:\n      " +
              std::string(edit.control) + ": " + settings + "\n",
          error, options);
      EXPECT_TRUE(made) << error;
      return made;
    };
    ASSERT_EQ(Set(*board("~"), edit.id, edit.kept), 0);

    auto edited = board(edit.edited);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Get(*edited, edit.id), edit.defaultValue);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("is corrupt"), std::string::npos) << messages;
  }
}

TEST(DeviceStateStoreTest, WithoutAFolderStateStaysInMemory) {
  DeviceStateStore store("", "any");
  EXPECT_EQ(store.Load(), "");
  EXPECT_TRUE(store.Update([](std::string& payload) {
    payload = "registers";
    return true;
  }));
  EXPECT_TRUE(store.Update([](std::string& payload) {
    payload += " ignored";
    return false;  // nothing changed: nothing saved
  }));
  EXPECT_EQ(store.Load(), "registers");
}

TEST(DeviceStateStoreTest, KeepsBinaryPayloadsExactly) {
  char pattern[] = "/tmp/oxvirtual-state-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string payload("\0\xff\n\r flash", 11);
  {
    DeviceStateStore store(pattern, "fx3/flash:1");
    ASSERT_TRUE(store.Update([&](std::string& saved) {
      saved = payload;
      return true;
    }));
  }
  DeviceStateStore again(pattern, "fx3/flash:1");
  EXPECT_EQ(again.Load(), payload);
  EXPECT_TRUE(std::filesystem::exists(std::string(pattern) + "/fx3_flash_1.state"));
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace ox::virt
