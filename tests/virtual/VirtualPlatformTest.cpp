// What the virtual board does besides files and devices: time and GStreamer
// elements.
#include <fcntl.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/Platform.h"
#include "virtual/Board.h"

namespace ox::virt {
namespace {

TEST(VirtualPlatformTest, SleepingAdvancesTheVirtualClockAtOnce) {
  VirtualPlatform board;
  EXPECT_TRUE(board.IsVirtual());
  const auto start = board.MonotonicNow();
  board.SleepFor(std::chrono::seconds(30));
  board.SleepFor(std::chrono::milliseconds(-5));  // a negative wait is no wait
  EXPECT_EQ(board.MonotonicNow() - start, std::chrono::seconds(30));
}

TEST(VirtualPlatformTest, TheBoardsSourceStandsInForV4l2src) {
  VirtualPlatform board;
  ::testing::internal::CaptureStderr();
  GstElement* source = board.MakeElement("v4l2src", "uvc-source");
  ::testing::internal::GetCapturedStderr();
  // Never the real source, which would open the machine's own nodes.
  if (source) {
    GstElementFactory* factory = gst_element_get_factory(source);
    EXPECT_STREQ(GST_OBJECT_NAME(factory), "oxvirtualsrc");
    EXPECT_STREQ(GST_OBJECT_NAME(source), "uvc-source");
    gst_object_unref(gst_object_ref_sink(source));
  }
  GstElement* sink = board.MakeElement("fakesink", "");
  ASSERT_NE(sink, nullptr);
  gst_object_unref(gst_object_ref_sink(sink));
  EXPECT_EQ(board.MakeElement("no-such-element", "x"), nullptr);
}

// A device whose every answer throws, as a simulation with a fault of its own.
class ThrowingDevice : public CharDevice {
 public:
  int Open(int, std::unique_ptr<DeviceFile>& file) override {
    if (throwOnOpen) throw std::bad_alloc();
    return CharDevice::Open(0, file);
  }
  int Ioctl(unsigned long, void*) override { throw std::runtime_error("device fault"); }
  ssize_t Read(void*, size_t) override { throw std::runtime_error("device fault"); }
  bool throwOnOpen = false;
};

// What goes wrong inside a simulated device never reaches the library as an
// exception: the request fails with EIO, as a device that stops answering.
TEST(VirtualPlatformTest, NoExceptionLeavesADevice) {
  VirtualPlatform board;
  ASSERT_EQ(board.AddDirectory("/dev"), 0);
  auto device = std::make_shared<ThrowingDevice>();
  ASSERT_EQ(board.AddCharDevice("/dev/thrower", 240, 0, device), 0);
  ::testing::internal::CaptureStderr();
  const int fd = board.Open("/dev/thrower", O_RDWR);
  ASSERT_GE(fd, 0);
  errno = 0;
  int value = 0;
  EXPECT_EQ(board.Ioctl(fd, 0, &value), -1);
  EXPECT_EQ(errno, EIO);
  char byte = 0;
  EXPECT_EQ(board.Read(fd, &byte, 1), -1);
  EXPECT_EQ(errno, EIO);
  board.Close(fd);
  device->throwOnOpen = true;
  EXPECT_EQ(board.Open("/dev/thrower", O_RDWR), -1);
  EXPECT_EQ(errno, EIO);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("/dev/thrower: device fault"), std::string::npos) << messages;
}

}  // namespace
}  // namespace ox::virt
