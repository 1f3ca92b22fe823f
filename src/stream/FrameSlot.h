// The hand-over of frames from GStreamer's streaming thread to the
// application's thread: one slot holding the newest sample. Each new sample
// replaces the one before, so a slow consumer skips frames instead of
// queueing them; a request waits for a sample it has not been given yet and
// works on a reference of its own, outside the lock, so that the streaming
// thread never waits for a copy.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "log/OxLogger.h"
#include "stream/GstHandles.h"

namespace ox::stream {

class FrameSlot {
 public:
  // Streaming thread, from an application sink's new-sample callback: takes
  // the sample that raised it, waiting up to `wait` for it, and every sample
  // queued behind it, and keeps the newest. GST_FLOW_ERROR when there is
  // none.
  GstFlowReturn StoreFrom(GstAppSink* sink, GstClockTime wait);
  // Keeps `sample` as the newest frame; the one it replaces is dropped
  // outside the lock.
  void Store(gst::SamplePtr sample);
  // Forgets the frame held: the next request waits for a new one.
  void Clear();

  // Waits up to `timeout` for a frame not handed out yet and hands it out
  // with a reference of the caller's own; empty when none comes.
  gst::SamplePtr TakeNext(std::chrono::milliseconds timeout);
  // Offers a frame handed out by TakeNext to the next request again, unless
  // a newer frame has taken its place meanwhile.
  void PutBack(const GstSample* sample);

  // Copies the next frame into `buffer` of `capacity` bytes and stores its
  // length in `size`, as an OX_FRAME_RESULT: TIMEOUT when none comes in
  // time; CORRUPTED for a frame flagged so (it is dropped); TOO_SMALL, with
  // nothing copied and the needed length in `size`, for a frame larger than
  // the buffer, which stays for the next request; ERROR for a frame that
  // cannot be read.
  int CopyNext(uint8_t* buffer, size_t capacity, int* size, std::chrono::milliseconds timeout);

  // The buffer of a frame handed out by TakeNext, in `buffer`: OX_FRAME_OK;
  // ERROR for a sample without one; CORRUPTED for one flagged so (each
  // said under `site`).
  static int UsableBuffer(OxCallSite site, GstSample* sample, GstBuffer*& buffer);

 private:
  static int ProcessGstSampleForGetImage(GstSample* sample, uint8_t* buffer, size_t capacity,
                                         int* size);

  std::mutex mutex;
  std::condition_variable arrived;
  gst::SamplePtr newest;  // guarded by mutex
  bool ready = false;     // `newest` has not been handed out; guarded by mutex
};

}  // namespace ox::stream
