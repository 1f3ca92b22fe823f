// The DMA-buf hand-over of MIPI frames against the copy, on the same
// pipeline, in one run.
//
//   bench_dmabuf
//
// For 1280x720, 1920x1080 and 3840x2160 YUYV frames of an i.MX 95 board's
// ZEPS module it reports the caller's CPU time for one frame that is
// already waiting:
//  - descriptor: OxGetImageFd, mmap and munmap of the descriptor,
//    OxReleaseImageFd (goals: below 50 us, and 4K / 720p at most 1.5: the
//    path does not touch the frame's bytes);
//  - copy: OxGetImage into the caller's buffer, the path that copies.
// Each figure is the best of its samples (thread CPU time: the wait for the
// frame and for a core are not the call's cost).
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BestTime.h"
#include "platform/Platform.h"
#include "virtual/Board.h"

namespace {

constexpr int kSamples = 40;
constexpr uint16_t kTimeoutMs = 3000;
// Long enough for the next frame at 30 frames per second to be waiting.
constexpr std::chrono::milliseconds kFrameWait{70};

struct Size {
  uint16_t width;
  uint16_t height;
};

constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

// The i.MX 95 template whose sensor offers the three sizes at 30 frames
// per second.
std::string Board() {
  std::ifstream file(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/imx95.yaml");
  std::stringstream text;
  text << file.rdbuf();
  std::string board = text.str();
  const std::pair<std::string, std::string> edits[] = {
      {"sizes: [1920x1080]\n                fps: [30, 60]",
       "sizes: [1920x1080, 3840x2160]\n                fps: [30]"},
      {"sizes: [1280x720]\n                fps: [60]",
       "sizes: [1280x720]\n                fps: [30]"}};
  for (const auto& [from, to] : edits) {
    const size_t at = board.find(from);
    if (at == std::string::npos) return "";
    board.replace(at, from.size(), to);
  }
  return board;
}

// One frame through its descriptor: taken, mapped, unmapped, given back.
bool ThroughDescriptor(const std::shared_ptr<OxCamera>& camera) {
  int fd = -1;
  if (OxGetImageFd(camera, &fd, kTimeoutMs) != OX_FRAME_OK) return false;
  const off_t end = lseek(fd, 0, SEEK_END);
  void* mapped = mmap(nullptr, static_cast<size_t>(end), PROT_READ, MAP_SHARED, fd, 0);
  const bool ok = mapped != MAP_FAILED;
  if (ok) munmap(mapped, static_cast<size_t>(end));
  return OxReleaseImageFd(camera, fd) == 0 && ok;
}

// The best caller CPU time of `pull` for a frame that is already waiting.
template <typename Pull>
double BestWaitingFrameSeconds(Pull pull) {
  double best = -1;
  for (int i = 0; i < kSamples; ++i) {
    std::this_thread::sleep_for(kFrameWait);
    const double start = ThreadCpuSeconds();
    if (!pull()) {
      std::fprintf(stderr, "bench_dmabuf: no frame\n");
      std::exit(1);
    }
    const double seconds = ThreadCpuSeconds() - start;
    best = best < 0 ? seconds : std::min(best, seconds);
  }
  return best;
}

}  // namespace

int main() {
  std::string error;
  auto board = ox::virt::LoadBoardText(Board(), error, ox::virt::BoardOptions{});
  if (!board) {
    std::fprintf(stderr, "bench_dmabuf: %s\n", error.c_str());
    return 1;
  }
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  ox::platform::Install(std::move(board));
  OxSetLogLevel(OX_LOG_LEVEL_OFF);
  std::vector<std::string> names;
  OxDiscoverCameraDevices(names);
  auto camera = OxInitialCameraDevice(0);
  if (!camera || OxOpen(camera) != 0) {
    std::fprintf(stderr, "bench_dmabuf: the board's ZEPS module does not open\n");
    return 1;
  }

  std::printf("%-10s %16s %12s\n", "frame", "descriptor (us)", "copy (us)");
  double first = 0, last = 0;
  for (const Size& size : kSizes) {
    OxFormat format{};
    format.width = size.width;
    format.height = size.height;
    format.framerate = 30;
    format.format = OX_IMAGE_FORMAT_YUY2;
    if (OxSetFormat(camera, format) != 0 || OxStartStreaming(camera) != 0) {
      std::fprintf(stderr, "bench_dmabuf: %ux%u does not stream\n", size.width, size.height);
      return 1;
    }
    std::vector<uint8_t> frame(size_t{size.width} * size.height * 2);
    const double descriptor = BestWaitingFrameSeconds([&] { return ThroughDescriptor(camera); });
    const double copy = BestWaitingFrameSeconds([&] {
      int bytes = 0;
      return OxGetImage(camera, frame.data(), frame.size(), &bytes, kTimeoutMs) == OX_FRAME_OK;
    });
    OxStopStreaming(camera);
    std::printf("%4ux%-5u %16.1f %12.1f\n", size.width, size.height, descriptor * 1e6, copy * 1e6);
    if (first == 0) first = descriptor;
    last = descriptor;
  }
  std::printf("descriptor 4K / 720p: %.2f (goal at most 1.5)\n", last / first);
  OxClose(camera);
  return 0;
}
