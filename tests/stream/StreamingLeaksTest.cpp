// Streaming leaves nothing of GStreamer behind: GStreamer's own leak tracer
// counts the objects made while a camera streams, delivers, drops a
// corrupted frame, refuses a frame that does not fit, changes format and
// stops, and finds none of them alive afterwards.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/CameraAt.h"
#include "virtual/Board.h"
#include "virtual/gst/OxVirtualSrc.h"

namespace {

constexpr const char* kWebcam = "/dev/video0";

GstTracer* LeakTracer() {
  GList* tracers = gst_tracing_get_active_tracers();
  GstTracer* found = nullptr;
  for (GList* item = tracers; item; item = item->next) {
    auto* tracer = static_cast<GstTracer*>(item->data);
    if (!found && g_str_equal(G_OBJECT_TYPE_NAME(tracer), "GstLeaksTracer")) {
      found = GST_TRACER(gst_object_ref(tracer));
    }
  }
  g_list_free_full(tracers, gst_object_unref);
  return found;
}

// Each entry of a checkpoint list of the tracer, as "type at address".
void Tally(const GstStructure* checkpoint, const char* list, int step,
           std::map<std::string, int>& tally) {
  const GValue* entries = gst_structure_get_value(checkpoint, list);
  for (guint i = 0; entries && i < gst_value_list_get_size(entries); ++i) {
    const GstStructure* entry = gst_value_get_structure(gst_value_list_get_value(entries, i));
    const gchar* type = gst_structure_get_string(entry, "type-name");
    const gchar* address = gst_structure_get_string(entry, "address");
    if (g_strcmp0(type, "GstTask") == 0) continue;
    tally[std::string(type ? type : "?") + " at " + (address ? address : "?")] += step;
  }
}

// The objects made since tracking started that are still alive. The
// tracer logs every creation and every destruction (an address can come
// back for a new object), so what was made and not destroyed is alive.
// Streaming tasks are left out: a task's own thread drops the last
// reference just after the pipeline has stopped, and a task cannot outlive
// the pad that runs it, which is counted.
std::vector<std::string> MadeAndAlive(GstTracer* tracer) {
  GstStructure* checkpoint = nullptr;
  g_signal_emit_by_name(tracer, "activity-get-checkpoint", &checkpoint);
  std::vector<std::string> alive;
  if (!checkpoint) return {"no checkpoint"};
  std::map<std::string, int> tally;
  Tally(checkpoint, "objects-created-list", 1, tally);
  Tally(checkpoint, "objects-removed-list", -1, tally);
  gst_structure_free(checkpoint);
  for (const auto& [object, count] : tally) {
    if (count > 0) alive.push_back(object);
  }
  return alive;
}

void StreamOnce(const std::shared_ptr<OxCamera>& camera, const std::vector<OxFormat>& modes) {
  std::vector<uint8_t> frame(1920 * 1080 * 2);
  int size = 0;
  for (const OxFormat& mode : modes) {
    ASSERT_EQ(OxSetFormat(camera, mode), 0);  // stops the previous mode first
    ASSERT_EQ(OxStartStreaming(camera), 0);
    ASSERT_EQ(OxGetImage(camera, frame.data(), frame.size(), &size, 5000), OX_FRAME_OK);
    ASSERT_EQ(OxGetImage(camera, frame.data(), 1, &size, 5000), OX_FRAME_TOO_SMALL);
    ox::virt::CorruptFrames(kWebcam, 1000000);
    // The refused frame and any that came before the fault are whole.
    int result = OX_FRAME_OK;
    for (int i = 0; i < 5 && result == OX_FRAME_OK; ++i) {
      result = OxGetImage(camera, frame.data(), frame.size(), &size, 5000);
    }
    ox::virt::CorruptFrames(kWebcam, 0);
    EXPECT_EQ(result, OX_FRAME_CORRUPTED);
  }
  EXPECT_EQ(OxStopStreaming(camera), 0);
}

TEST(StreamingLeaks, StreamingLeavesNoGStreamerObjectsBehind) {
  // The tracer is read when GStreamer starts, which the first stream does.
  ASSERT_FALSE(gst_is_initialized());
  setenv("GST_TRACERS", "leaks", 1);
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  ox::platform::Install(ox::virt::LoadDefaultBoard());
  auto camera = CameraAt(kWebcam);
  ASSERT_TRUE(camera);
  ASSERT_EQ(OxOpen(camera), 0);
  std::vector<OxFormat> formats;
  ASSERT_EQ(OxGetFormatList(camera, formats), 0);
  ASSERT_FALSE(formats.empty());
  // The smallest raw mode and the first JPEG mode.
  std::vector<OxFormat> modes{formats.front()};
  for (const OxFormat& mode : formats) {
    if (mode.format == OX_IMAGE_FORMAT_MJPG) {
      modes.push_back(mode);
      break;
    }
  }

  // A first round makes what GStreamer keeps for the whole process (plugin
  // features, the system clock, thread pools).
  StreamOnce(camera, modes);
  g_autoptr(GstTracer) tracer = LeakTracer();
  ASSERT_NE(tracer, nullptr);
  g_signal_emit_by_name(tracer, "activity-start-tracking");
  StreamOnce(camera, modes);
  StreamOnce(camera, modes);
  ASSERT_EQ(OxClose(camera), 0);
  for (const std::string& object : MadeAndAlive(tracer)) ADD_FAILURE() << "alive: " << object;
}

}  // namespace
