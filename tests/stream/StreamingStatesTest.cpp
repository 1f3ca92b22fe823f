// The pipeline states an application cannot bring about through the API
// (another part of the process pausing the pipeline, say) and what a frame
// request answers in each.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>

#include <vector>

#include "support/LogCapture.h"
#include "support/OpenWebcam.h"

namespace {

class StreamingStates : public WatchedWebcam {
 protected:
  void SetUp() override {
    WatchedWebcam::SetUp();
    if (HasFatalFailure()) return;
    mode = formats.front();
    frame.resize(static_cast<size_t>(mode.width) * mode.height * 4);
    ASSERT_EQ(OxSetFormat(camera, mode), 0);
    ASSERT_EQ(OxStartStreaming(camera), 0);
    ASSERT_NE(board->Pipeline(), nullptr);
  }

  int Get(uint16_t timeoutMs) {
    return OxGetImage(camera, frame.data(), frame.size(), &size, timeoutMs);
  }
  // Brings the pipeline to `state` behind the streamer's back.
  void Force(GstState state) {
    GstElement* pipeline = board->Pipeline();
    ASSERT_NE(gst_element_set_state(pipeline, state), GST_STATE_CHANGE_FAILURE);
    ASSERT_NE(gst_element_get_state(pipeline, nullptr, nullptr, GST_CLOCK_TIME_NONE),
              GST_STATE_CHANGE_FAILURE);
  }

  OxFormat mode{};
  std::vector<uint8_t> frame;
  int size = 0;
  LogCapture log;
};

TEST_F(StreamingStates, PausedPipelineHasNoFrames) {
  ASSERT_EQ(Get(5000), OX_FRAME_OK);
  Force(GST_STATE_PAUSED);
  log.Clear();
  EXPECT_EQ(Get(5000), OX_FRAME_PAUSED);
  EXPECT_TRUE(log.Contains("Pipeline is GST_STATE_PAUSED")) << log.Text();
}

// In READY a request waits as in PLAYING: a frame stored before the change
// is still delivered once, then the wait runs out.
TEST_F(StreamingStates, ReadyPipelineIsWaitedOn) {
  ASSERT_EQ(Get(5000), OX_FRAME_OK);
  Force(GST_STATE_READY);
  log.Clear();
  int result = Get(0);
  if (result == OX_FRAME_OK) result = Get(0);
  EXPECT_EQ(result, OX_FRAME_TIMEOUT);
  EXPECT_TRUE(log.Contains("Pipeline is GST_STATE_READY")) << log.Text();

  // Playing again, frames come again.
  Force(GST_STATE_PLAYING);
  EXPECT_EQ(Get(5000), OX_FRAME_OK);
}

}  // namespace
