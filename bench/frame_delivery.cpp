// Frame delivery through OxGetImage, against a bare appsink loop over the
// same pipeline in the same run.
//
//   bench_frame_delivery [seconds per throughput run, default 1]
//
// For 1920x1080 UYVY and NV12 it reports:
//  - throughput: frames per second delivered into a caller's buffer by
//    OxGetImage and by a loop that pulls, maps and copies each sample itself,
//    with the source (oxvirtualsrc, not live) making frames as fast as it can;
//    the ratio of the two (goal: at least 0.95). The two alternate in short
//    runs, so that both meet the same load from the rest of the machine; the
//    ratio reported is the median of the ratios of neighbouring runs. The
//    same loop with a one-frame queue isolates the cost of the hand-over:
//    OxGetImage keeps only the newest frame, so when source and application
//    run at about the same speed the two-frame queue of the baseline evens
//    out more of their jitter;
//  - copy: the time OxGetImage takes for a frame that is already waiting,
//    against memcpy of the same size (goal: at most 1.1x);
//  - hand-over latency: from a sample's arrival at the application sink to
//    the return of the OxGetImage that delivers it, with a live 30 fps source
//    and the application waiting (median and 99th percentile; goal: p99
//    under 1 ms plus the copy).
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <orvanesdk/OxApi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/BufferProbe.h"
#include "../tests/support/CameraAt.h"
#include "../tests/support/ForwardingPlatform.h"
#include "platform/Platform.h"
#include "stream/UVCCameraStreamerLinux.h"
#include "virtual/Board.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr const char* kNode = "/dev/video0";
constexpr uint16_t kWidth = 1920;
constexpr uint16_t kHeight = 1080;
constexpr uint16_t kRate = 30;
constexpr int kRounds = 11;       // throughput runs of each kind, alternating
constexpr int kLiveRounds = 150;  // three live frames each

constexpr const char* kBoard = R"(
uvc-cameras:
  - card: Bench Camera
    vendor-id: 0x1234
    product-id: 0x0002
    formats:
      - {fourcc: UYVY, frames: [{size: 1920x1080, fps: [30]}]}
      - {fourcc: NV12, frames: [{size: 1920x1080, fps: [30]}]}
)";

// A fingerprint of a frame that differs from frame to frame: a sparse hash
// of the top eighth of the first plane, where the source draws its frame
// counter. Cheap enough to take on the streaming thread.
uint64_t Fingerprint(const uint8_t* data, size_t stride, int height) {
  uint64_t hash = 1469598103934665603ULL;
  for (int row = 0; row < height / 8; row += 2) {
    const uint8_t* line = data + row * stride;
    for (size_t word = 0; word + 8 <= stride; word += 32) {
      uint64_t value;
      std::memcpy(&value, line + word, sizeof value);
      hash = (hash ^ value) * 1099511628211ULL;
    }
  }
  return hash;
}

// When each frame reached the application sink, by fingerprint.
class Arrivals {
 public:
  void Attach(GstElement* sink, size_t planeStride) {
    stride = planeStride;
    AddBufferProbe(sink, "sink", &Arrivals::OnBuffer, this);
  }
  // The arrival time of the frame with `fingerprint`; false if unknown.
  bool Find(uint64_t fingerprint, Clock::time_point& when) {
    std::lock_guard lock(mutex);
    const auto found = times.find(fingerprint);
    if (found == times.end()) return false;
    when = found->second;
    return true;
  }
  uint64_t Count() const { return count.load(); }
  // The frame that arrived last, with a reference of the caller's own.
  GstBuffer* Latest() {
    std::lock_guard lock(mutex);
    return latest ? gst_buffer_ref(latest) : nullptr;
  }
  ~Arrivals() {
    if (latest) gst_buffer_unref(latest);
  }

 private:
  static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer user) {
    const Clock::time_point now = Clock::now();
    auto* self = static_cast<Arrivals*>(user);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const uint64_t fingerprint = Fingerprint(map.data, self->stride, kHeight);
      gst_buffer_unmap(buffer, &map);
      std::lock_guard lock(self->mutex);
      if (self->times.size() > 256) self->times.clear();
      self->times[fingerprint] = now;
      if (self->latest) gst_buffer_unref(self->latest);
      self->latest = gst_buffer_ref(buffer);
    }
    ++self->count;
    return GST_PAD_PROBE_OK;
  }

  size_t stride = 0;
  std::mutex mutex;
  std::map<uint64_t, Clock::time_point> times;
  std::atomic<uint64_t> count{0};
  GstBuffer* latest = nullptr;
};

// The bench board: its source runs live or as fast as it can, and the
// arrival of frames at the sinks it makes can be watched.
class BenchBoard : public ForwardingPlatform {
 public:
  BenchBoard(std::unique_ptr<ox::platform::Platform> board)
      : ForwardingPlatform(std::move(board)) {}

  bool live = false;
  Arrivals* arrivals = nullptr;  // watches the sinks made while set
  size_t stride = 0;

  GstElement* MakeElement(const std::string& factory, const std::string& name) override {
    GstElement* element = ForwardingPlatform::MakeElement(factory, name);
    if (element && factory == "v4l2src") g_object_set(element, "is-live", live, nullptr);
    if (element && factory == "appsink" && arrivals) arrivals->Attach(element, stride);
    return element;
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Percentile99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[(values.size() * 99) / 100];
}

struct Mode {
  const char* name;
  OX_IMAGE_FORMAT format;
};

class Bench {
 public:
  Bench(BenchBoard& board, std::shared_ptr<OxCamera> camera, double seconds)
      : board(board), camera(std::move(camera)), seconds(seconds) {}

  // Frames per second delivered by OxGetImage.
  double LibraryRate(const OxFormat& format) {
    board.live = false;
    if (OxSetFormat(camera, format) != 0 || OxStartStreaming(camera) != 0) return 0;
    const double rate = CountFor(
        [&] { return OxGetImage(camera, frame.data(), frame.size(), &size, 1000) == OX_FRAME_OK; });
    OxStopStreaming(camera);
    return rate;
  }

  // Frames per second pulled, mapped and copied by a bare appsink loop over
  // the same elements with the same settings, but for the depth of the
  // sink's queue.
  double BareRate(const OxFormat& format, unsigned queueDepth) {
    board.live = false;
    GstElement* pipeline = gst_pipeline_new("bare");
    GstElement* source = board.MakeElement("v4l2src", "source");
    GstElement* filter = board.MakeElement("capsfilter", "filter");
    GstElement* sink = board.MakeElement("appsink", "sink");
    g_object_set(source, "device", kNode, nullptr);
    g_object_set(sink, "max-buffers", queueDepth, "drop", TRUE, "sync", FALSE, nullptr);
    const ox::gst::CapsPtr caps = UVCCameraStreamerLinux::CreateCaps(format);
    g_object_set(filter, "caps", caps.get(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, filter, sink, nullptr);
    gst_element_link_many(source, filter, sink, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const double rate = CountFor([&] {
      GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), GST_SECOND);
      if (!sample) return false;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      GstMapInfo map;
      const bool mapped = gst_buffer_map(buffer, &map, GST_MAP_READ);
      if (mapped) {
        std::memcpy(frame.data(), map.data, std::min(map.size, frame.size()));
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
      return mapped;
    });
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return rate;
  }

  // Live source, the application waiting. Per round of three frames: the
  // hand-over latency of the first; the time of OxGetImage for the second,
  // already stored when it is asked for; and memcpy of the third from its
  // GStreamer buffer into the same caller's buffer, so that both copies read
  // a frame the source wrote a few milliseconds earlier.
  void Live(const OxFormat& format, int rounds, std::vector<double>& latency,
            std::vector<double>& ready, std::vector<double>& copy) {
    Arrivals arrivals;
    board.live = true;
    board.arrivals = &arrivals;
    board.stride = Stride(format);
    const bool started = OxSetFormat(camera, format) == 0 && OxStartStreaming(camera) == 0;
    board.arrivals = nullptr;
    if (!started) return;
    for (int round = 0; round < rounds; ++round) {
      if (OxGetImage(camera, frame.data(), frame.size(), &size, 1000) != OX_FRAME_OK) continue;
      const Clock::time_point returned = Clock::now();
      Clock::time_point arrived;
      if (arrivals.Find(Fingerprint(frame.data(), board.stride, kHeight), arrived)) {
        latency.push_back(Milliseconds(returned - arrived).count());
      }

      WaitForNextFrame(arrivals);
      Clock::time_point start = Clock::now();
      if (OxGetImage(camera, frame.data(), frame.size(), &size, 0) != OX_FRAME_OK) continue;
      ready.push_back(Milliseconds(Clock::now() - start).count());

      WaitForNextFrame(arrivals);
      GstBuffer* buffer = arrivals.Latest();
      GstMapInfo map;
      if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        start = Clock::now();
        std::memcpy(frame.data(), map.data, std::min(map.size, frame.size()));
        copy.push_back(Milliseconds(Clock::now() - start).count());
        gst_buffer_unmap(buffer, &map);
      }
      if (buffer) gst_buffer_unref(buffer);
      OxGetImage(camera, frame.data(), frame.size(), &size, 0);  // drop it
    }
    OxStopStreaming(camera);
  }

  size_t FrameBytes(const OxFormat& format) { return VideoInfo(format).size; }

  std::vector<uint8_t> frame = std::vector<uint8_t>(kWidth * kHeight * 2);

 private:
  // Returns once the next frame has reached the sink and been stored.
  static void WaitForNextFrame(const Arrivals& arrivals) {
    const uint64_t seen = arrivals.Count();
    while (arrivals.Count() == seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  template <typename Deliver>
  double CountFor(Deliver deliver) {
    // Settle first: the first frames pay for negotiation and allocation.
    for (int i = 0; i < 10; ++i) deliver();
    int frames = 0;
    const Clock::time_point start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    Clock::time_point now = start;
    while (now < end) {
      if (deliver()) ++frames;
      now = Clock::now();
    }
    return frames / std::chrono::duration<double>(now - start).count();
  }

  static GstVideoInfo VideoInfo(const OxFormat& format) {
    GstVideoInfo info;
    const ox::gst::CapsPtr caps = UVCCameraStreamerLinux::CreateCaps(format);
    gst_video_info_from_caps(&info, caps.get());
    return info;
  }
  static size_t Stride(const OxFormat& format) { return VideoInfo(format).stride[0]; }

  BenchBoard& board;
  std::shared_ptr<OxCamera> camera;
  double seconds;
  int size = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: %s [seconds per throughput run]\n", argv[0]);
    return 2;
  }
  std::string error;
  auto loaded = ox::virt::LoadBoardText(kBoard, error);
  if (!loaded) {
    std::fprintf(stderr, "bench board: %s\n", error.c_str());
    return 1;
  }
  auto owned = std::make_unique<BenchBoard>(std::move(loaded));
  BenchBoard& board = *owned;
  ox::platform::Install(std::move(owned));
  OxSetLogLevel(OX_LOG_LEVEL_WARN);
  auto camera = CameraAt(kNode);
  if (!camera || OxOpen(camera) != 0) {
    std::fprintf(stderr, "no bench camera\n");
    return 1;
  }
  Bench bench(board, camera, seconds);

  const Mode modes[] = {{"UYVY", OX_IMAGE_FORMAT_UYVY}, {"NV12", OX_IMAGE_FORMAT_NV12}};
  std::printf("1920x1080 frames delivered into a caller's buffer, %.1f s per run\n", seconds);
  for (const Mode& mode : modes) {
    const OxFormat format{0, kWidth, kHeight, kRate, mode.format};
    std::vector<double> library;
    std::vector<double> bare;
    std::vector<double> ratios;
    std::vector<double> single;
    std::vector<double> singleRatios;
    for (int round = 0; round < kRounds; ++round) {
      bare.push_back(bench.BareRate(format, UVCCameraStreamerLinux::kSinkQueueDepth));
      library.push_back(bench.LibraryRate(format));
      single.push_back(bench.BareRate(format, 1));
      if (bare.back() > 0) ratios.push_back(library.back() / bare.back());
      if (single.back() > 0) singleRatios.push_back(library.back() / single.back());
    }
    std::printf(
        "%s throughput (%d runs each): OxGetImage %.1f fps, bare appsink loop %.1f fps "
        "(medians), ratio %.3f (median of neighbouring runs)\n",
        mode.name, kRounds, Median(library), Median(bare), Median(ratios));
    // OxGetImage hands over the newest frame only; a loop that also keeps
    // one frame at most shows the cost of the hand-over itself.
    std::printf("%s throughput against a one-frame appsink queue: %.1f fps, ratio %.3f\n",
                mode.name, Median(single), Median(singleRatios));

    std::vector<double> latency;
    std::vector<double> ready;
    std::vector<double> copy;
    bench.Live(format, kLiveRounds, latency, ready, copy);
    const double readyMs = Median(ready);
    const double copyMs = Median(copy);
    std::printf(
        "%s copy (%zu bytes): OxGetImage with a frame waiting %.3f ms, memcpy %.3f ms, "
        "ratio %.3f\n",
        mode.name, bench.FrameBytes(format), readyMs, copyMs, copyMs > 0 ? readyMs / copyMs : 0);
    std::printf(
        "%s hand-over latency (%zu frames, live 30 fps): median %.3f ms, p99 %.3f ms "
        "(goal: p99 under %.3f ms)\n",
        mode.name, latency.size(), Median(latency), Percentile99(latency), 1.0 + copyMs);
  }
  OxClose(camera);
  return 0;
}
