// The virtual board's file system walks paths the way the kernel does.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

#include "virtual/Board.h"

namespace ox::virt {
namespace {

using platform::PathType;

// Builds a small tree by hand on a default-constructed VirtualPlatform. Each Add call returns 0 or
// an errno value, as the building test below shows.
class PathTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A device directory reached through a class link, a link to a sibling
    // that is itself a link, and a loop.
    ASSERT_EQ(board.AddDirectory("/sys/devices/usb2/2-1/2-1:1.0/video4linux/video2"), 0);
    ASSERT_EQ(board.AddFile("/sys/devices/usb2/2-1/serial", "ABC123456\n"), 0);
    ASSERT_EQ(board.AddFile("/sys/devices/usb2/2-1/2-1:1.0/interface", "QBS camera\n"), 0);
    // The link resolves from video2's directory: up three to 2-1, then into 2-1:1.0, the interface
    // directory.
    ASSERT_EQ(board.AddLink("/sys/devices/usb2/2-1/2-1:1.0/video4linux/video2/device",
                            "../../../2-1:1.0"),
              0);
    ASSERT_EQ(board.AddDirectory("/sys/class/video4linux"), 0);
    ASSERT_EQ(board.AddLink("/sys/class/video4linux/video2",
                            "../../devices/usb2/2-1/2-1:1.0/video4linux/video2"),
              0);
    // An absolute target, and a relative link resolved against /sys that reaches the same
    // directory through it.
    ASSERT_EQ(board.AddLink("/sys/absolute", "/sys/devices/usb2"), 0);
    ASSERT_EQ(board.AddLink("/sys/chain", "absolute"), 0);
    // A link to itself, and a link to a name that does not exist.
    ASSERT_EQ(board.AddLink("/sys/loop", "loop"), 0);
    ASSERT_EQ(board.AddLink("/sys/dangling", "nowhere"), 0);
    ASSERT_EQ(board.AddDirectory("/etc"), 0);
    // The third argument makes the file writable; files without it refuse writes with EACCES.
    ASSERT_EQ(board.AddFile("/etc/config", "value\n", true), 0);
  }

  VirtualPlatform board;
};

// The device link leads to .../2-1/2-1:1.0, so .. gives .../2-1 where serial lives. Taking .. by
// the text alone would land in video2's directory instead.
TEST_F(PathTreeTest, DotDotIsTakenPhysicallyAfterALink) {
  // device/.. leaves the interface directory the link led to, not the
  // directory that holds the link.
  EXPECT_EQ(board.ReadFile("/sys/class/video4linux/video2/device/../serial"), "ABC123456\n");
  EXPECT_EQ(board.ReadFile("/sys/class/video4linux/video2/device/interface"), "QBS camera\n");
  EXPECT_EQ(board.RealPath("/sys/class/video4linux/video2/device/.."), "/sys/devices/usb2/2-1");
  EXPECT_EQ(board.RealPath("/sys/chain/2-1/./2-1:1.0/"), "/sys/devices/usb2/2-1/2-1:1.0");
  // .. at the root stays at the root.
  EXPECT_EQ(board.RealPath("/../../sys/devices"), "/sys/devices");
}

TEST_F(PathTreeTest, StatFollowsLinksAndLinkStatusDoesNot) {
  EXPECT_EQ(board.Stat("/sys/class/video4linux/video2").type, PathType::Directory);
  EXPECT_EQ(board.LinkStatus("/sys/class/video4linux/video2").type, PathType::Symlink);
  // A trailing slash makes even lstat follow the link.
  EXPECT_EQ(board.LinkStatus("/sys/class/video4linux/video2/").type, PathType::Directory);
  EXPECT_EQ(board.ReadLink("/sys/chain"), "absolute");
  // The size is the byte length of "ABC123456\n", 10.
  EXPECT_EQ(board.Stat("/sys/devices/usb2/2-1/serial").size, 10u);
}

// One path whose walk must fail, and the errno it must leave.
struct PathErrorCase {
  const char* path;
  int error;
};

// Named by the path, so that every case has a readable, stable name.
void PrintTo(const PathErrorCase& walk, std::ostream* out) {
  *out << "'" << walk.path << "'";
}

class PathErrorTest : public PathTreeTest, public ::testing::WithParamInterface<PathErrorCase> {};

TEST_P(PathErrorTest, StatSetsTheKernelsErrno) {
  // errno is cleared before each call, so the check proves that the call set it.
  errno = 0;
  EXPECT_EQ(board.Stat(GetParam().path).type, PathType::Missing);
  EXPECT_EQ(errno, GetParam().error) << GetParam().path;
  errno = 0;
  EXPECT_FALSE(board.ReadFile(GetParam().path));
  EXPECT_EQ(errno, GetParam().error) << GetParam().path;
}

// An empty path gives ENOENT. A file used as a directory gives ENOTDIR, even with only a trailing
// slash. A self-link gives ELOOP. A dangling link, or any walk through one, gives ENOENT.
INSTANTIATE_TEST_SUITE_P(Walks, PathErrorTest,
                         ::testing::Values(PathErrorCase{"/sys/nothing", ENOENT},
                                           PathErrorCase{"", ENOENT},
                                           PathErrorCase{"/sys/devices/usb2/2-1/serial/x", ENOTDIR},
                                           PathErrorCase{"/sys/devices/usb2/2-1/serial/", ENOTDIR},
                                           PathErrorCase{"/sys/loop", ELOOP},
                                           PathErrorCase{"/sys/dangling", ENOENT},
                                           PathErrorCase{"/sys/dangling/x", ENOENT}));

// Each wrong use gives the kernel's errno. A write to a missing file fails with ENOENT and does
// not create it, while a writable file takes the new contents.
TEST_F(PathTreeTest, FilesAndDirectoriesRefuseWhatTheKernelRefuses) {
  errno = 0;
  EXPECT_FALSE(board.ReadFile("/sys/devices"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(board.ReadLink("/sys/devices"));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(board.ListDirectory("/sys/devices/usb2/2-1/serial"));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(board.WriteFile("/sys/devices/usb2/2-1/serial", "x"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(board.WriteFile("/etc/missing", "x"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(board.WriteFile("/etc/config", "new\n"), 0);
  EXPECT_EQ(board.ReadFile("/etc/config"), "new\n");
}

TEST_F(PathTreeTest, ListingKeepsCreationOrder) {
  // Entries come back in the order they were added, not sorted. Listing through a link lists the
  // directory it leads to.
  EXPECT_EQ(board.ListDirectory("/sys"), (std::vector<std::string>{"devices", "class", "absolute",
                                                                   "chain", "loop", "dangling"}));
  EXPECT_EQ(board.ListDirectory("/sys/absolute"), std::vector<std::string>{"2-1"});
}

TEST_F(PathTreeTest, InjectedFaultsShowAsTheKernelWouldShowThem) {
  // Listing is denied, but entries inside can still be reached by name.
  ASSERT_EQ(board.DenyListing("/sys/devices/usb2/2-1"), 0);
  errno = 0;
  EXPECT_FALSE(board.ListDirectory("/sys/class/video4linux/video2/device/.."));
  EXPECT_EQ(errno, EACCES);
  // Search permission stays: what is inside can still be reached.
  EXPECT_EQ(board.ReadFile("/sys/devices/usb2/2-1/serial"), "ABC123456\n");

  // After vanishing, serial cannot be read; its parent 2-1 is still listed.
  ASSERT_EQ(board.MakeVanish("/sys/devices/usb2/2-1/serial"), 0);
  EXPECT_EQ(board.ListDirectory("/sys/devices/usb2"), std::vector<std::string>{"2-1"});
  EXPECT_FALSE(board.ReadFile("/sys/devices/usb2/2-1/serial"));
  EXPECT_EQ(errno, ENOENT);

  // Removing a link removes only the link, and a second removal returns ENOENT.
  ASSERT_EQ(board.RemovePath("/sys/class/video4linux/video2"), 0);
  EXPECT_EQ(board.LinkStatus("/sys/class/video4linux/video2").type, PathType::Missing);
  EXPECT_EQ(board.Stat("/sys/devices/usb2/2-1/2-1:1.0/video4linux/video2").type,
            PathType::Directory);
  EXPECT_EQ(board.RemovePath("/sys/class/video4linux/video2"), ENOENT);
}

TEST_F(PathTreeTest, BuildingCreatesThroughLinksAndRefusesToReplaceDirectories) {
  // Building follows links in the parent path, so the file lands in the USB device directory.
  // Failures come back as errno values: EEXIST, ENOENT and ENOTDIR.
  EXPECT_EQ(board.AddFile("/sys/class/video4linux/video2/device/../idVendor", "zzzz\n"), 0);
  EXPECT_EQ(board.ReadFile("/sys/devices/usb2/2-1/idVendor"), "zzzz\n");
  EXPECT_EQ(board.AddFile("/sys/devices", "x"), EEXIST);
  EXPECT_EQ(board.AddFile("/sys/nothing/file", "x"), ENOENT);
  EXPECT_EQ(board.AddDirectory("/sys/devices/usb2/2-1/serial/sub"), ENOTDIR);
}

TEST(RelativeLinkTest, LeadsFromTheDirectoryToTheTarget) {
  // The first argument is the link's directory and the second its target.
  EXPECT_EQ(RelativeLink("/sys/class/video4linux", "/sys/devices/a/video2"),
            "../../devices/a/video2");
  // A link to an ancestor names it, as the kernel's "device" links do.
  EXPECT_EQ(RelativeLink("/sys/devices/a/b/video4linux/video2", "/sys/devices/a/b"), "../../../b");
  // A link to its own directory climbs out of it and names it again.
  EXPECT_EQ(RelativeLink("/sys", "/sys"), "../sys");
}

}  // namespace
}  // namespace ox::virt
