// Loading the virtual board from its own shared object, and the platform a
// process gets when the board it asked for cannot be loaded.
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <orvanesdk/OrvaneSDK.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Platform.h"
#include "platform/UnavailablePlatform.h"
#include "platform/VirtualBoardLoader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace ox::platform {
namespace {

constexpr char kNotInstalled[] = "virtual board not installed: liborvanesdk-virtual.so (";

TEST(VirtualBoardLoaderTest, LoadsTheBuiltInBoardFromTheBuiltLibrary) {
  ::unsetenv("ORVANESDK_VIRTUAL_STATE");
  std::string error;
  auto board = LoadVirtualBoard(ORVANESDK_VIRTUAL_LIBRARY_DIR, "default", error);
  ASSERT_TRUE(board) << error;
  EXPECT_TRUE(board->IsVirtual());
  EXPECT_EQ(board->ReadFile("/sys/class/video4linux/video4/name"), "QBI camera\n");
}

// A folder without the board, a file that is not a library, and a library
// that is not the board: no board, and the reason names the file.
TEST(VirtualBoardLoaderTest, NoBoardFromAFolderWithoutIt) {
  struct Case {
    const char* name;
    void (*prepare)(const TempDir& folder);
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [](const TempDir&) {}, "cannot open shared object file"},
      {"not a library",
       [](const TempDir& folder) { folder.Write("liborvanesdk-virtual.so", "board: {}\n"); },
       "liborvanesdk-virtual.so"},
      {"another library",
       [](const TempDir& folder) {
         std::filesystem::create_symlink(ORVANESDK_LIBRARY_PATH,
                                         folder.Path() + "/liborvanesdk-virtual.so");
       },
       "is not the virtual board of OrvaneSDK"},
  };
  for (const Case& c : cases) {
    TempDir folder;
    c.prepare(folder);
    std::string error;
    EXPECT_EQ(LoadVirtualBoard(folder.Path(), "default", error), nullptr) << c.name;
    EXPECT_EQ(error.rfind(kNotInstalled, 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

// Without its board the process reaches nothing, neither the virtual board
// nor the real one, and each request says why in errno.
TEST(VirtualBoardLoaderTest, UnavailablePlatformFailsEveryRequest) {
  UnavailablePlatform platform("virtual board not installed: liborvanesdk-virtual.so (gone)");
  auto failsWithElibacc = [](bool failed) { return failed && errno == ELIBACC; };
  errno = 0;
  EXPECT_TRUE(failsWithElibacc(!platform.ListDirectory("/dev")));
  EXPECT_TRUE(failsWithElibacc(platform.Stat("/dev/video0").type == PathType::Missing));
  EXPECT_TRUE(failsWithElibacc(!platform.ReadFile("/proc/version")));
  EXPECT_TRUE(failsWithElibacc(platform.WriteFile("/sys/x", "1") == -1));
  EXPECT_TRUE(failsWithElibacc(platform.Open("/dev/video0", 0) == -1));
  v4l2_capability capability{};
  EXPECT_TRUE(failsWithElibacc(platform.Ioctl(3, VIDIOC_QUERYCAP, &capability) == -1));
  EXPECT_FALSE(platform.RunCommand("udevadm info -q path -n /dev/video0").started);
  EXPECT_EQ(platform.MakeElement("v4l2src", "source"), nullptr);
  std::vector<UsbDeviceInfo> devices;
  EXPECT_LT(platform.Usb().ListDevices(devices), 0);
  const auto start = platform.MonotonicNow();
  platform.SleepFor(std::chrono::seconds(1));
  EXPECT_EQ(platform.MonotonicNow() - start, std::chrono::seconds(1));
}

TEST(VirtualBoardLoaderTest, EntryPointsLogWhyThereIsNoBoard) {
  const std::string reason = "virtual board not installed: liborvanesdk-virtual.so (gone)";
  Install(std::make_unique<UnavailablePlatform>(reason));
  LogCapture log;
  std::vector<std::string> names;
  EXPECT_EQ(OxDiscoverCameraDevices(names), 0);
  EXPECT_EQ(OxInitialCameraDevice(0), nullptr);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[error] OxDiscoverCameraDevices: " + reason + "\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[error] OxInitialCameraDevice: " + reason + "\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace ox::platform
