// The frame a request delivers is the newest one that reached the
// application sink, whatever reached the sink before the hand-over was
// armed. Frames are let through the pipeline one at a time, so that the
// test knows exactly which frame is the newest.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "support/BufferProbe.h"
#include "support/CameraAt.h"
#include "support/PipelineWatch.h"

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
  void Attach(GstElement* sink) { AddBufferProbe(sink, "sink", &Arrivals::OnBuffer, this); }
  // Waits until `count` frames have arrived; false if they do not come.
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, kWait, [&] { return frames.size() >= count; });
  }
  std::vector<uint8_t> Frame(size_t index) {
    std::lock_guard lock(mutex);
    return frames.at(index);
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

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::vector<uint8_t>> frames;
};

TEST(StreamingHandOver, DeliversTheNewestFrameNotAnOlderQueuedOne) {
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  auto owned = std::make_unique<PipelineWatch>();
  PipelineWatch& board = *owned;
  ox::platform::Install(std::move(owned));
  auto camera = CameraAt("/dev/video0");
  ASSERT_TRUE(camera);
  ASSERT_EQ(OxOpen(camera), 0);
  std::vector<OxFormat> formats;
  ASSERT_EQ(OxGetFormatList(camera, formats), 0);
  ASSERT_FALSE(formats.empty());
  ASSERT_EQ(OxSetFormat(camera, formats.front()), 0);

  FrameGate gate;
  Arrivals arrivals;
  gate.Attach(board.Source());
  arrivals.Attach(board.Sink());
  // The first frame completes the start, before the hand-over is armed.
  gate.Allow(1);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  ASSERT_TRUE(arrivals.WaitFor(1));
  gate.Allow(1);
  ASSERT_TRUE(arrivals.WaitFor(2));
  const std::vector<uint8_t> newest = arrivals.Frame(1);
  ASSERT_NE(newest, arrivals.Frame(0));

  // Nothing newer comes: within a few requests the newest frame is
  // delivered, or it never is.
  std::vector<uint8_t> frame(newest.size());
  int size = 0;
  bool delivered = false;
  for (int request = 0; request < 3 && !delivered; ++request) {
    if (OxGetImage(camera, frame.data(), frame.size(), &size, 2000) != OX_FRAME_OK) break;
    delivered = frame == newest;
  }
  EXPECT_TRUE(delivered);

  gate.Open();
  EXPECT_EQ(OxStopStreaming(camera), 0);
}

}  // namespace
