// Cost of OxDiscoverCameraDevices on virtual boards with 1, 8 and 64 UVC
// cameras. Discovery must grow linearly with the number of cameras: the
// report gives the cost per camera and the 64/8 ratio (linear is 8).
//
// The platform and the camera manager are process-wide, so each board is
// measured in a child process of its own.
#include <orvanesdk/OrvaneSDK.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "platform/Platform.h"
#include "virtual/Board.h"

namespace {

constexpr int kBatches = 15;
// Each batch discovers about this many cameras in all, whatever the board.
constexpr int kCameraDiscoveriesPerBatch = 4096;

// Wall time of one discovery on a board with `cameras` cameras, in
// microseconds: the best of several batches of discoveries, since a busy
// machine only ever makes a batch slower. Negative when the board did not
// come up as expected.
double MeasureInThisProcess(int cameras) {
  std::string error;
  auto board = ox::virt::LoadBoardText(ox::virt::GenericCamerasBoardText(cameras), error,
                                       ox::virt::BoardOptions{});
  if (!board) {
    std::fprintf(stderr, "board with %d cameras: %s\n", cameras, error.c_str());
    return -1;
  }
  ox::platform::Install(std::move(board));
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);

  std::vector<std::string> names;
  if (OxDiscoverCameraDevices(names) != cameras) return -1;  // creates the manager
  const int perBatch = std::max(1, kCameraDiscoveriesPerBatch / cameras);
  double best = -1;
  for (int batch = 0; batch < kBatches; ++batch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < perBatch; ++i) OxDiscoverCameraDevices(names);
    const auto end = std::chrono::steady_clock::now();
    const double micros = std::chrono::duration<double, std::micro>(end - start).count() / perBatch;
    if (best < 0 || micros < best) best = micros;
  }
  return best;
}

}  // namespace

int main() {
  const std::vector<int> sizes{1, 8, 64};
  std::vector<double> medians;
  std::printf("%-8s %14s %16s\n", "cameras", "discovery us", "us per camera");
  for (int cameras : sizes) {
    const double micros = MeasureInChild([&] { return MeasureInThisProcess(cameras); }, -1.0);
    if (micros < 0) {
      std::fprintf(stderr, "discovery on %d cameras failed\n", cameras);
      return 1;
    }
    medians.push_back(micros);
    std::printf("%-8d %14.1f %16.2f\n", cameras, micros, micros / cameras);
  }
  const double ratio = medians[2] / medians[1];
  std::printf("64/8 ratio: %.2f (linear: 8, goal: at most 9)\n", ratio);
  return 0;
}
