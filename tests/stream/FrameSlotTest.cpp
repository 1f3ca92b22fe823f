// The newest-frame slot on its own, with frames made in the test: each
// frame is handed out once and only the newest; a frame that does not fit
// stays for the next request unless a newer one replaces it; frames that
// cannot be read are dropped with their reason.
#include "stream/FrameSlot.h"

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <orvanesdk/OxTypes.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace ox::stream {
namespace {

using std::chrono::milliseconds;

class FrameSlotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  static gst::SamplePtr Frame(const std::string& bytes) {
    GstBuffer* buffer = gst_buffer_new_memdup(bytes.data(), bytes.size());
    gst::SamplePtr sample(gst_sample_new(buffer, nullptr, nullptr, nullptr));
    gst_buffer_unref(buffer);
    return sample;
  }
  int Copy(size_t capacity) {
    return slot.CopyNext(buffer.data(), capacity, &size, milliseconds(0));
  }
  std::string Delivered() const {
    return std::string(buffer.begin(), buffer.begin() + std::max(size, 0));
  }
  bool Untouched() const {
    return std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; });
  }

  FrameSlot slot;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(64, 0xA5);
  int size = -7;
  LogCapture log;
};

TEST_F(FrameSlotTest, HandsOutTheNewestFrameOnce) {
  EXPECT_EQ(Copy(64), OX_FRAME_TIMEOUT);
  slot.Store(Frame("first"));
  slot.Store(Frame("second"));
  ASSERT_EQ(Copy(64), OX_FRAME_OK);
  EXPECT_EQ(Delivered(), "second");
  EXPECT_EQ(Copy(64), OX_FRAME_TIMEOUT);

  slot.Store(Frame("third"));
  slot.Clear();
  EXPECT_EQ(Copy(64), OX_FRAME_TIMEOUT);
}

TEST_F(FrameSlotTest, FrameThatDoesNotFitStaysForALargerBuffer) {
  slot.Store(Frame("a frame of 20 bytes."));
  EXPECT_EQ(Copy(19), OX_FRAME_TOO_SMALL);
  EXPECT_EQ(size, 20);  // the room it needs
  EXPECT_TRUE(Untouched());
  EXPECT_TRUE(log.Contains("Frame of 20 bytes does not fit the buffer of 19 bytes")) << log.Text();
  ASSERT_EQ(Copy(20), OX_FRAME_OK);
  EXPECT_EQ(Delivered(), "a frame of 20 bytes.");
  EXPECT_EQ(Copy(64), OX_FRAME_TIMEOUT);
}

// A frame given back after a newer one came, and was taken, is not offered
// again: the application never goes back in time.
TEST_F(FrameSlotTest, FrameGivenBackAfterANewerOneIsForgotten) {
  slot.Store(Frame("older"));
  const gst::SamplePtr taken = slot.TakeNext(milliseconds(0));
  ASSERT_TRUE(taken);
  slot.Store(Frame("newer"));
  ASSERT_EQ(Copy(64), OX_FRAME_OK);
  EXPECT_EQ(Delivered(), "newer");
  slot.PutBack(taken.get());
  EXPECT_EQ(Copy(64), OX_FRAME_TIMEOUT);
}

TEST_F(FrameSlotTest, UnreadableFramesAreDroppedWithTheirReason) {
  struct Case {
    const char* name;
    gst::SamplePtr sample;
    int expected;
    const char* message;
  };
  gst::SamplePtr corrupted = Frame("damaged");
  GST_BUFFER_FLAG_SET(gst_sample_get_buffer(corrupted.get()), GST_BUFFER_FLAG_CORRUPTED);
  Case cases[] = {
      {"corrupted", std::move(corrupted), OX_FRAME_CORRUPTED,
       "[warning] [ProcessGstSampleForGetImage]"},
      {"no buffer", gst::SamplePtr(gst_sample_new(nullptr, nullptr, nullptr, nullptr)),
       OX_FRAME_ERROR, "Failed to get buffer from sample"},
  };
  for (Case& c : cases) {
    log.Clear();
    slot.Store(std::move(c.sample));
    EXPECT_EQ(Copy(64), c.expected) << c.name;
    EXPECT_TRUE(log.Contains(c.message)) << c.name << ": " << log.Text();
    EXPECT_EQ(Copy(64), OX_FRAME_TIMEOUT) << c.name;
    EXPECT_EQ(size, -7) << c.name;
    EXPECT_TRUE(Untouched()) << c.name;
  }
}

}  // namespace
}  // namespace ox::stream
