// A long stream through OxGetImage: resident memory must stay flat.
//
//   bench_soak [seconds, default 600]
//
// Streams the QBS camera of the built-in virtual board at 1920x1080 UYVY,
// 30 frames per second (live), pulling every frame into a caller's buffer
// and dropping a corrupted frame every ten seconds. Reports resident memory
// once the stream has settled and at the end, with a line a minute between.
// Exits with 1 when frames stop coming (ten requests in a row without one).
#include <orvanesdk/OxApi.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/support/CameraAt.h"
#include "platform/Platform.h"
#include "virtual/Board.h"
#include "virtual/gst/OxVirtualSrc.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNode = "/dev/video2";  // "QBS camera": UYVY and MJPG

// Resident memory of this process in KiB.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
    return 2;
  }
  ox::platform::Install(ox::virt::LoadDefaultBoard());
  OxSetLogLevel(OX_LOG_LEVEL_ERROR);
  auto camera = CameraAt(kNode);
  const OxFormat format{0, 1920, 1080, 30, OX_IMAGE_FORMAT_UYVY};
  if (!camera || OxOpen(camera) != 0 || OxSetFormat(camera, format) != 0 ||
      OxStartStreaming(camera) != 0) {
    std::fprintf(stderr, "cannot stream %s\n", kNode);
    return 1;
  }
  std::vector<uint8_t> frame(1920 * 1080 * 2);
  int size = 0;
  long frames = 0;
  long corrupted = 0;
  long missed = 0;
  int missedInARow = 0;
  auto pull = [&] {
    const int result = OxGetImage(camera, frame.data(), frame.size(), &size, 1000);
    frames += result == OX_FRAME_OK;
    corrupted += result == OX_FRAME_CORRUPTED;
    missed += result != OX_FRAME_OK && result != OX_FRAME_CORRUPTED;
    missedInARow = result == OX_FRAME_OK ? 0 : missedInARow + 1;
  };

  // Settle: the first seconds make what stays for the whole stream.
  for (int i = 0; i < 60; ++i) pull();
  frames = corrupted = missed = 0;
  const long startKiB = ResidentKiB();
  std::printf("resident at start: %ld KiB\n", startKiB);
  std::fflush(stdout);

  const Clock::time_point start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  Clock::time_point nextFault = start + std::chrono::seconds(10);
  Clock::time_point nextReport = start + std::chrono::minutes(1);
  for (Clock::time_point now = start; now < end && missedInARow < 10; now = Clock::now()) {
    pull();
    if (now >= nextFault) {
      ox::virt::CorruptFrames(kNode, 1);
      nextFault += std::chrono::seconds(10);
    }
    if (now >= nextReport) {
      std::printf("%4.0f s: resident %ld KiB, %ld frames\n",
                  std::chrono::duration<double>(now - start).count(), ResidentKiB(), frames);
      std::fflush(stdout);
      nextReport += std::chrono::minutes(1);
    }
  }
  const long endKiB = ResidentKiB();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  OxStopStreaming(camera);
  OxClose(camera);
  std::printf(
      "resident at end: %ld KiB (%+ld KiB) after %.0f s: %ld frames (%.1f fps), "
      "%ld corrupted, %ld missed\n",
      endKiB, endKiB - startKiB, elapsed, frames, frames / elapsed, corrupted, missed);
  return missedInARow >= 10 ? 1 : 0;
}
