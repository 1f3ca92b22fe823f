// Cost of OxDiscoverCameraDevices on virtual boards with 1, 8 and 64 UVC
// cameras. Discovery must grow linearly with the number of cameras: the
// report gives the cost per camera and the 64/8 ratio (linear is 8).
//
// MIPI cameras are found once, on the device list's first scan: their cost
// is that of one MIPI enumeration (media graph, sensors, I2C addresses and
// the modules' boot-data headers), measured on boards with 1, 4 and 16 ZEPS
// modules on one media graph: the cost per camera and the 16/4 ratio
// (linear is 4).
//
// The platform and the camera manager are process-wide, so each board is
// measured in a child process of its own.
#include <orvanesdk/OrvaneSDK.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BestTime.h"
#include "ChildProcess.h"
#include "discovery/mipi/OxMIPIEnumeratorV4L2.h"
#include "platform/Platform.h"
#include "virtual/Board.h"

namespace {

constexpr int kBatches = 15;
// Each batch discovers about this many cameras in all, whatever the board.
constexpr int kCameraDiscoveriesPerBatch = 4096;
// Each batch enumerates about this many MIPI modules in all.
constexpr int kModuleEnumerationsPerBatch = 256;

// Microseconds of one run of `run`, the best of kBatches batches of
// `perBatch` runs.
template <typename Run>
double BestMicrosPerRun(int perBatch, Run run) {
  return BestSecondsPerRun(kBatches, perBatch, run) * 1e6;
}

// Installs the board of `text` as this process's platform; false after
// saying why it cannot be loaded.
bool InstallBoard(const std::string& text) {
  std::string error;
  auto board = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
  if (!board) {
    std::fprintf(stderr, "board: %s\n", error.c_str());
    return false;
  }
  ox::platform::Install(std::move(board));
  return true;
}

// Time of one discovery on a board with `cameras` cameras, in
// microseconds of the thread's CPU time: the best of several batches of
// discoveries. Negative when the board did not come up as expected.
double MeasureInThisProcess(int cameras) {
  if (!InstallBoard(ox::virt::GenericCamerasBoardText(cameras))) return -1;
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);

  std::vector<std::string> names;
  if (OxDiscoverCameraDevices(names) != cameras) return -1;  // creates the manager
  return BestMicrosPerRun(std::max(1, kCameraDiscoveriesPerBatch / cameras),
                          [&] { OxDiscoverCameraDevices(names); });
}

// Time of one MIPI enumeration on a board with `modules` ZEPS modules, in
// microseconds of CPU time, the best of several batches; negative when the board did
// not come up or not every module was found.
double MeasureMipiInThisProcess(int modules) {
  if (!InstallBoard(ox::virt::ZepsModulesBoardText(modules))) return -1;
  OxSetLogLevel(OX_LOG_LEVEL_WARN);
  bool allFound = true;
  const double micros = BestMicrosPerRun(std::max(1, kModuleEnumerationsPerBatch / modules), [&] {
    OxMIPIEnumeratorV4L2 enumerator{OxConfigMap{}};
    std::vector<cameraInfo> records;
    allFound = allFound && enumerator.Enumerate(records) == 0 &&
               static_cast<int>(records.size()) == modules;
  });
  return allFound ? micros : -1;
}

// One line per board size; the measured times in `times`. False when a
// board failed.
template <typename Measure>
bool Report(const char* what, const std::vector<int>& sizes, Measure measure,
            std::vector<double>& times) {
  std::printf("%-8s %14s %16s\n", what, "discovery us", "us per camera");
  for (int cameras : sizes) {
    const double micros = MeasureInChild([&] { return measure(cameras); }, -1.0);
    if (micros < 0) {
      std::fprintf(stderr, "discovery on %d %s failed\n", cameras, what);
      return false;
    }
    times.push_back(micros);
    std::printf("%-8d %14.1f %16.2f\n", cameras, micros, micros / cameras);
  }
  return true;
}

}  // namespace

int main() {
  std::vector<double> usb;
  if (!Report("cameras", {1, 8, 64}, MeasureInThisProcess, usb)) return 1;
  std::printf("64/8 ratio: %.2f (linear: 8, goal: at most 9)\n", usb[2] / usb[1]);
  std::vector<double> mipi;
  if (!Report("modules", {1, 4, 16}, MeasureMipiInThisProcess, mipi)) return 1;
  std::printf("16/4 ratio: %.2f (linear: 4, goal: at most 4.5)\n", mipi[2] / mipi[1]);
  return 0;
}
