// The frame hand-over through the public API, with frames let through the
// pipeline one at a time, so that each test knows exactly which frames
// exist: each request delivers the newest frame once, whatever reached the
// sink before the hand-over was armed; a request that finds nothing new
// returns at once with a time-out of 0; a corrupted frame is dropped; a
// frame that does not fit a bounded buffer stays for the next request.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "virtual/gst/OxVirtualSrc.h"

#include "support/BufferProbe.h"
#include "support/LogCapture.h"
#include "support/OpenWebcam.h"

namespace {

constexpr auto kWait = std::chrono::seconds(5);

// Holds every frame at the source's output until the test lets it pass.
class FrameGate {
 public:
  ~FrameGate() { Open(); }

  void Attach(GstElement* source) { AddBufferProbe(source, "src", &FrameGate::OnBuffer, this); }
  void Allow(int frames) {
    std::lock_guard lock(mutex);
    allowed += frames;
    changed.notify_all();
  }
  // Lets everything through from now on: a pipeline stops only once no
  // frame is held.
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }

 private:
  static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo*, gpointer user) {
    auto* self = static_cast<FrameGate*>(user);
    std::unique_lock lock(self->mutex);
    self->changed.wait(lock, [self] { return self->open || self->allowed > 0; });
    if (!self->open) --self->allowed;
    return GST_PAD_PROBE_OK;
  }

  std::mutex mutex;
  std::condition_variable changed;
  int allowed = 0;
  bool open = false;
};

// The bytes of every frame that reached the application sink, in order.
class Arrivals {
 public:
  void Attach(GstElement* sink) {
    pad = gst_element_get_static_pad(sink, "sink");
    AddBufferProbe(sink, "sink", &Arrivals::OnBuffer, this);
  }
  ~Arrivals() {
    if (pad) gst_object_unref(pad);
  }
  // Waits until `count` frames have arrived and the sink has handed the
  // last of them over; false if they do not come.
  bool WaitFor(size_t count) {
    {
      std::unique_lock lock(mutex);
      if (!arrived.wait_for(lock, kWait, [&] { return frames.size() >= count; })) return false;
    }
    // The sink takes its pad's stream lock for the probes and the hand-over
    // of a frame together: once the lock is free again, the frame is handed
    // over.
    GST_PAD_STREAM_LOCK(pad);
    GST_PAD_STREAM_UNLOCK(pad);
    return true;
  }
  std::vector<uint8_t> Frame(size_t index) {
    std::lock_guard lock(mutex);
    return frames.at(index);
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return frames.size();
  }

 private:
  static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer user) {
    auto* self = static_cast<Arrivals*>(user);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::vector<uint8_t> bytes(gst_buffer_get_size(buffer));
    gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
    std::lock_guard lock(self->mutex);
    self->frames.push_back(std::move(bytes));
    self->arrived.notify_all();
    return GST_PAD_PROBE_OK;
  }

  GstPad* pad = nullptr;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::vector<uint8_t>> frames;
};

class StreamingHandOver : public WatchedWebcam {
 protected:
  void TearDown() override {
    gate.Open();
    if (camera) OxStopStreaming(camera);
  }

  // Streams the first mode of `format`; the first frame, which completes
  // the start, reaches the sink before the hand-over is armed.
  void Stream(int32_t format) {
    const auto mode = std::find_if(formats.begin(), formats.end(),
                                   [&](const OxFormat& m) { return m.format == format; });
    ASSERT_NE(mode, formats.end());
    ASSERT_EQ(OxSetFormat(camera, *mode), 0);
    gate.Attach(board->Source());
    arrivals.Attach(board->Sink());
    gate.Allow(1);
    ASSERT_EQ(OxStartStreaming(camera), 0);
    ASSERT_TRUE(arrivals.WaitFor(1));
    frame.resize(static_cast<size_t>(mode->width) * mode->height * 2);
  }
  // Lets one more frame through and returns it as it reached the sink.
  std::vector<uint8_t> Let() {
    const size_t before = arrivals.Count();
    gate.Allow(1);
    EXPECT_TRUE(arrivals.WaitFor(before + 1));
    return arrivals.Frame(before);
  }
  int Get(uint16_t timeoutMs, size_t capacity = SIZE_MAX) {
    return OxGetImage(camera, frame.data(), std::min(capacity, frame.size()), &size, timeoutMs);
  }
  std::vector<uint8_t> Delivered() const {
    return std::vector<uint8_t>(frame.begin(), frame.begin() + size);
  }

  FrameGate gate;
  Arrivals arrivals;
  std::vector<uint8_t> frame;
  int size = 0;
  LogCapture log;
};

TEST_F(StreamingHandOver, DeliversTheNewestFrameNotAnOlderQueuedOne) {
  Stream(OX_IMAGE_FORMAT_YUY2);
  const std::vector<uint8_t> newest = Let();
  ASSERT_NE(newest, arrivals.Frame(0));
  // Nothing newer comes: within a few requests the newest frame is
  // delivered, or it never is.
  bool delivered = false;
  for (int request = 0; request < 3 && !delivered; ++request) {
    if (Get(2000) != OX_FRAME_OK) break;
    delivered = Delivered() == newest;
  }
  EXPECT_TRUE(delivered);
}

TEST_F(StreamingHandOver, EveryFrameIsDeliveredOnce) {
  Stream(OX_IMAGE_FORMAT_YUY2);
  const std::vector<uint8_t> first = Let();
  ASSERT_EQ(Get(2000), OX_FRAME_OK);
  EXPECT_EQ(Delivered(), first);
  EXPECT_EQ(Get(0), OX_FRAME_TIMEOUT);  // at once: nothing new

  const std::vector<uint8_t> second = Let();
  ASSERT_EQ(Get(2000), OX_FRAME_OK);
  EXPECT_EQ(Delivered(), second);
  EXPECT_NE(second, first);
}

TEST_F(StreamingHandOver, CorruptedFrameIsDroppedAndTheNextRequestWaits) {
  Stream(OX_IMAGE_FORMAT_YUY2);
  // The source may have made the frame waiting at the gate already: the
  // corrupted one is that or the next.
  ox::virt::CorruptFrames(kWebcam, 1);
  int result = OX_FRAME_OK;
  for (int frames = 0; frames < 2 && result == OX_FRAME_OK; ++frames) {
    Let();
    result = Get(2000);
  }
  EXPECT_EQ(result, OX_FRAME_CORRUPTED);
  EXPECT_TRUE(log.Contains("[warning] [ProcessGstSampleForGetImage][")) << log.Text();
  EXPECT_TRUE(log.Contains("] Buffer has corruption flag")) << log.Text();
  EXPECT_EQ(Get(0), OX_FRAME_TIMEOUT);

  const std::vector<uint8_t> whole = Let();
  ASSERT_EQ(Get(2000), OX_FRAME_OK);
  EXPECT_EQ(Delivered(), whole);
}

TEST_F(StreamingHandOver, FrameThatDoesNotFitStaysForALargerBuffer) {
  Stream(OX_IMAGE_FORMAT_YUY2);
  const std::vector<uint8_t> next = Let();
  std::fill(frame.begin(), frame.end(), 0xA5);
  size = 0;
  EXPECT_EQ(Get(2000, next.size() - 1), OX_FRAME_TOO_SMALL);
  EXPECT_EQ(static_cast<size_t>(size), next.size());  // the room it needs
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xA5), static_cast<long>(frame.size()));
  EXPECT_TRUE(log.Contains("does not fit the buffer of")) << log.Text();

  EXPECT_EQ(Get(0, next.size()), OX_FRAME_OK);
  EXPECT_EQ(Delivered(), next);
  EXPECT_EQ(Get(0, next.size()), OX_FRAME_TIMEOUT);
}

// A compressed frame's size is only known when it comes: a refusal tells
// it, and the frame is then delivered whole.
TEST_F(StreamingHandOver, MjpgFramesAreWholeJpegImages) {
  Stream(OX_IMAGE_FORMAT_MJPG);
  const std::vector<uint8_t> next = Let();
  ASSERT_EQ(Get(2000, 1), OX_FRAME_TOO_SMALL);
  ASSERT_EQ(static_cast<size_t>(size), next.size());
  ASSERT_EQ(Get(0, next.size()), OX_FRAME_OK);
  const std::vector<uint8_t> jpeg = Delivered();
  EXPECT_EQ(jpeg, next);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);  // start of image
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);  // end of image
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
}

}  // namespace
