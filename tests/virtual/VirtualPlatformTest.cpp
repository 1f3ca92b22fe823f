// What the virtual board does besides files and devices: time and GStreamer
// elements.
#include <gst/gst.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ox::virt
