// A capture pipeline that ends in an application sink, and the hand-over
// of its frames: built by a streamer for one format, set playing with the
// hand-over armed, checked before each frame request, and discarded when
// it stops (a new format builds a new one).
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "log/OxLogger.h"
#include "stream/FrameSlot.h"
#include "stream/GstHandles.h"

namespace ox::stream {

struct PipelineTiming {
  GstClockTime stateChange;  // longest wait for a state change or query
  GstClockTime samplePull;   // longest wait for the sample a callback announces
};

class AppSinkPipeline {
 public:
  explicit AppSinkPipeline(PipelineTiming timing) : timing(timing) {}

  bool Exists() const { return pipeline != nullptr; }
  GstElement* Get() const { return pipeline.get(); }
  // Takes a built, not yet playing pipeline and its sink.
  void Adopt(gst::ElementPtr built, gst::ElementPtr sink);

  // Sets the pipeline playing and, once it plays, installs `table` (user
  // data `user`) on the sink with an empty slot, then lets the camera
  // deliver its first frames. 0, or -1 after saying why under `site` (also
  // when no format has built a pipeline).
  int Start(OxCallSite site, const GstAppSinkCallbacks& table, gpointer user);
  // Sets the pipeline to NULL, empties the slot and discards the pipeline.
  // 0, or -1 after saying why under `site`: no pipeline, or a stop that did
  // not complete.
  int Stop(OxCallSite site);

  // Whether frames can be waited for now: OX_FRAME_OK, or the frame
  // request's answer after saying why under `site`.
  int CheckState(OxCallSite site);

  // GetImage of a streamer: copies the next frame into `buffer` of
  // `capacity` bytes (FrameSlot::CopyNext) once the pipeline can deliver
  // one; an OX_FRAME_RESULT, said under `site` when it is not OK.
  int CopyNextFrame(OxCallSite site, uint8_t* buffer, size_t capacity, int* size,
                    uint16_t timeoutMs);

  // Streaming thread: keeps the sample the sink announces as the newest.
  GstFlowReturn StoreNewSample(GstAppSink* sink) {
    return frames.StoreFrom(sink, timing.samplePull);
  }
  FrameSlot& Frames() { return frames; }

 private:
  PipelineTiming timing;
  gst::ElementPtr pipeline;
  gst::ElementPtr appSink;
  FrameSlot frames;
  GstAppSinkCallbacks callbacks{};  // installed on the sink while it lives
};

// The callback table of a streamer class with static OnEOS, OnNewPreroll
// and OnNewSample.
template <typename Streamer>
GstAppSinkCallbacks CallbacksOf() {
  GstAppSinkCallbacks table{};
  table.eos = &Streamer::OnEOS;
  table.new_preroll = &Streamer::OnNewPreroll;
  table.new_sample = &Streamer::OnNewSample;
  return table;
}

}  // namespace ox::stream
