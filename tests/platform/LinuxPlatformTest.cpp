// The real platform on the machine the tests run on. Only what every Linux
// machine has is asserted; the rest must fail cleanly.
#include "platform/LinuxPlatform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace ox::platform {
namespace {

TEST(LinuxPlatformTest, ReadsTheSystemsPaths) {
  LinuxPlatform platform;
  EXPECT_FALSE(platform.IsVirtual());
  const auto entries = platform.ListDirectory("/dev");
  ASSERT_TRUE(entries);
  EXPECT_NE(std::find(entries->begin(), entries->end(), "null"), entries->end());
  EXPECT_EQ(std::count(entries->begin(), entries->end(), "."), 0);
  EXPECT_EQ(platform.Stat("/dev/null").type, PathType::CharDevice);
  EXPECT_EQ(platform.Stat("/dev/null").major, 1u);

  const auto release = platform.ReadFile("/proc/sys/kernel/osrelease");
  ASSERT_TRUE(release);
  EXPECT_FALSE(release->empty());
  EXPECT_EQ(release->back(), '\n');

  errno = 0;
  EXPECT_FALSE(platform.ReadFile("/nonexistent/file"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(platform.Stat("/nonexistent").type, PathType::Missing);
}

TEST(LinuxPlatformTest, RunsShellCommands) {
  LinuxPlatform platform;
  const CommandResult hi = platform.RunCommand("echo hi");
  EXPECT_TRUE(hi.started);
  EXPECT_EQ(hi.waitStatus, 0);
  EXPECT_EQ(hi.output, "hi\n");
  const CommandResult missing = platform.RunCommand("exit 3");
  EXPECT_EQ(missing.waitStatus, 3 << 8);
}

TEST(LinuxPlatformTest, DescriptorsBehaveLikeTheKernels) {
  LinuxPlatform platform;
  const int fd = platform.Open("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  PathStatus status;
  EXPECT_EQ(platform.FileStatus(fd, status), 0);
  EXPECT_EQ(status.type, PathType::CharDevice);
  int value = 0;
  EXPECT_EQ(platform.Ioctl(fd, _IOR('V', 0, int), &value), -1);
  // The kernel answers ENOTTY; user-mode emulation (the AArch64 test run)
  // refuses an ioctl it does not know with ENOSYS before the kernel sees it.
  EXPECT_TRUE(errno == ENOTTY || errno == ENOSYS) << errno;
  EXPECT_EQ(platform.Close(fd), 0);
  EXPECT_EQ(platform.Close(fd), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(LinuxPlatformTest, ListsUsbDevicesOrReportsALibusbError) {
  LinuxPlatform platform;
  std::vector<UsbDeviceInfo> devices;
  const int result = platform.Usb().ListDevices(devices);
  // Containers often have no USB at all; the call must still come back.
  EXPECT_TRUE(result == 0 || (result < 0 && result >= LIBUSB_ERROR_OTHER)) << result;
  for (const UsbDeviceInfo& device : devices) EXPECT_LE(device.ports.size(), 7u);
}

}  // namespace
}  // namespace ox::platform
