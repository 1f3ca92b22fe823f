// The virtual vimc board against the real driver: tests/data/media/
// vimc-media-ctl.txt is `media-ctl -p -d /dev/media1` on a kernel with
// vimc loaded (the machine's VM, vivid taking /dev/media0). The dump of the
// virtual board, made from the kernel's requests alone, must read the same,
// so the simulator cannot drift from the driver.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/LinuxPlatform.h"
#include "support/MediaCtlDump.h"
#include "virtual/Board.h"

namespace ox::virt {
namespace {

// media-ctl's output without the lines that name the kernel that ran.
std::string RealDump() {
  std::ifstream file(ORVANESDK_TEST_DATA_DIR "/media/vimc-media-ctl.txt");
  std::string kept;
  std::string line;
  bool afterVersion = false;
  while (std::getline(file, line)) {
    const bool version =
        line.rfind("Media controller API version", 0) == 0 || line.rfind("driver version", 0) == 0;
    if (!version && !(afterVersion && line.empty())) kept += line + "\n";
    afterVersion = line.rfind("Media controller API version", 0) == 0;
  }
  return kept;
}

TEST(VimcGraphTest, TheVirtualVimcReadsAsTheRealDriver) {
  const std::string real = RealDump();
  ASSERT_NE(real.find("Device topology"), std::string::npos);
  std::string error;
  auto board = LoadBoardFile(ORVANESDK_SOURCE_DATA_DIR "/boards/vimc.yaml", error, BoardOptions{});
  ASSERT_NE(board, nullptr) << error;
  EXPECT_EQ(media_ctl_dump::Dumper(*board).Dump("/dev/media1"), real);
}

// The dumper itself against media-ctl, where the real driver is loaded (in
// the VM: run-in-vm.sh -- orvanesdk_tests --gtest_filter=VimcGraphTest.*).
TEST(VimcGraphTest, TheDumpReadsAsMediaCtlOnARealVimc) {
  platform::LinuxPlatform kernel;
  const auto model = kernel.ReadFile("/sys/bus/media/devices/media1/model");
  if (!model || *model != "VIMC MDEV\n") GTEST_SKIP() << "no vimc at /dev/media1";
  EXPECT_EQ(media_ctl_dump::Dumper(kernel).Dump("/dev/media1"), RealDump());
}

}  // namespace
}  // namespace ox::virt
