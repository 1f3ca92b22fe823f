// The module driver's controls on the ZEPS module's sensor sub-device of
// the built-in board: each one a register of the module controller, read
// and written over the module's I2C bus, kept in the state folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/ZepsModuleRecord.h"
#include "virtual/Board.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cHost.h"

namespace ox::virt {
namespace {

// Driver control ids taken as given. The query test expects 0x982900 through 0x982905 to exist,
// and 0x982906 is refused with EINVAL.
constexpr uint32_t kBslMode = 0x982900;
constexpr uint32_t kTriggerMode = 0x982905;

// Opens the node named zeps 3-0048 for the object's lifetime and closes it on destruction. It
// turns each -1-and-errno ioctl result into 0 or -errno.
class SensorNode {
 public:
  explicit SensorNode(VirtualPlatform& board)
      : board(board), fd(board.Open(NodeNamed(board, "zeps 3-0048"), O_RDWR)) {}
  ~SensorNode() { board.Close(fd); }

  // 0 or -errno.
  int Set(uint32_t id, int32_t value) {
    v4l2_control control{id, value};
    // errno is read straight after Ioctl, before another call can overwrite it.
    return board.Ioctl(fd, VIDIOC_S_CTRL, &control) == 0 ? 0 : -errno;
  }
  int Get(uint32_t id, int32_t& value) {
    v4l2_control control{id, 0};
    if (board.Ioctl(fd, VIDIOC_G_CTRL, &control) != 0) return -errno;
    value = control.value;
    return 0;
  }
  int Fd() const { return fd; }

 private:
  VirtualPlatform& board;
  int fd;
};

// Reads one register of device 0x48 on /dev/i2c-3 as two bytes, high byte first: 0x78 then 0x00
// give 0x7800.
uint16_t Register(VirtualPlatform& board, uint16_t reg) {
  I2cHost host(board, "/dev/i2c-3");
  std::vector<uint8_t> word(2);
  EXPECT_EQ(host.Read(0x48, reg, word), 2);
  return static_cast<uint16_t>(word[0] << 8 | word[1]);
}

// The first board is destroyed before the second loads, so the second must find each control as
// its register value in the state folder, for example exposure 20000 in 0x311A.
TEST(ZepsDriverControls, AControlSetIsTheRegisterTheNextProcessFinds) {
  TempDir state;
  {
    auto board = LoadDefaultBoard(BoardOptions{state.Path()});
    ASSERT_TRUE(board);
    SensorNode sensor(*board);
    ASSERT_GE(sensor.Fd(), 0);
    EXPECT_EQ(sensor.Set(V4L2_CID_CONTRAST, 0x7800), 0);
    EXPECT_EQ(sensor.Set(V4L2_CID_EXPOSURE, 20000), 0);
    EXPECT_EQ(sensor.Set(kBslMode, 0), 0);
  }
  auto board = LoadDefaultBoard(BoardOptions{state.Path()});
  ASSERT_TRUE(board);
  EXPECT_EQ(Register(*board, 0x3144), 0x7800);
  EXPECT_EQ(Register(*board, 0x3118), 0);
  EXPECT_EQ(Register(*board, 0x311A), 20000);
  SensorNode sensor(*board);
  int32_t value = 0;
  ASSERT_EQ(sensor.Get(V4L2_CID_CONTRAST, value), 0);
  EXPECT_EQ(value, 0x7800);
}

// Menu indexes and flips become controller words. Exposure-auto 2 reads back as 0x0009, and VFLIP
// 1 with HFLIP 0 leaves the low two bits at 0x2.
TEST(ZepsDriverControls, MenusAndFlipsBecomeTheControllersWords) {
  auto board = LoadDefaultBoard(BoardOptions{});
  SensorNode sensor(*board);
  EXPECT_EQ(sensor.Set(V4L2_CID_EXPOSURE_AUTO, 2), 0);
  EXPECT_EQ(Register(*board, 0x3116), 0x0009);
  EXPECT_EQ(sensor.Set(V4L2_CID_POWER_LINE_FREQUENCY, 1), 0);
  EXPECT_EQ(Register(*board, 0x317C), 0x3201);
  EXPECT_EQ(sensor.Set(kTriggerMode, 3), 0);
  EXPECT_EQ(Register(*board, 0x317A), 0x0383);
  EXPECT_EQ(sensor.Set(V4L2_CID_VFLIP, 1), 0);
  EXPECT_EQ(sensor.Set(V4L2_CID_HFLIP, 0), 0);
  EXPECT_EQ(Register(*board, 0x3162) & 0x3, 0x2);
  int32_t value = -1;
  ASSERT_EQ(sensor.Get(V4L2_CID_POWER_LINE_FREQUENCY, value), 0);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(sensor.Get(V4L2_CID_VFLIP, value), 0);
  EXPECT_EQ(value, 1);
}

TEST(ZepsDriverControls, TheControlFrameworkChecksValues) {
  auto board = LoadDefaultBoard(BoardOptions{});
  SensorNode sensor(*board);
  // The register is sampled first so the refused values can be shown to leave it unchanged.
  const uint16_t trigger = Register(*board, 0x317A);
  EXPECT_EQ(sensor.Set(kTriggerMode, 7), -ERANGE);
  EXPECT_EQ(sensor.Set(V4L2_CID_HFLIP, 2), -ERANGE);
  EXPECT_EQ(Register(*board, 0x317A), trigger);
  EXPECT_EQ(sensor.Set(0x982906, 1), -EINVAL);
  // An integer outside its range is clamped.
  EXPECT_EQ(sensor.Set(V4L2_CID_GAIN, 300), 0);
  // GAIN 300 is clamped to 255, and S_CTRL still reports success.
  EXPECT_EQ(Register(*board, 0x3124), 255);
}

TEST(ZepsDriverControls, QueryWalksTheDriversControls) {
  auto board = LoadDefaultBoard(BoardOptions{});
  SensorNode sensor(*board);
  std::vector<uint32_t> ids;
  v4l2_queryctrl query{};
  // NEXT_CTRL with id 0 starts at the first control. Each reply's id, ORed with the flag again,
  // asks for the one after it until the call fails.
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (board->Ioctl(sensor.Fd(), VIDIOC_QUERYCTRL, &query) == 0) {
    ids.push_back(query.id);
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  EXPECT_EQ(ids.size(), 24u);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  for (uint32_t id = 0x982900; id <= 0x982905; ++id) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  }
}

TEST(ZepsDriverControls, AFaultyBusFailsTheControl) {
  auto board = LoadDefaultBoard(BoardOptions{});
  SensorNode sensor(*board);
  // One armed ENXIO fails only the next bus transfer, so the following Get succeeds.
  FindI2cAdapter(*board, "/dev/i2c-3")->Bus().Faults().Arm(1, ENXIO);
  int32_t value = 0;
  EXPECT_EQ(sensor.Get(V4L2_CID_CONTRAST, value), -ENXIO);
  EXPECT_EQ(sensor.Get(V4L2_CID_CONTRAST, value), 0);
}

TEST(ZepsDriverControls, OtherSubdevicesHaveNoControls) {
  auto board = LoadDefaultBoard(BoardOptions{});
  // The CSI receiver's node answers G_CTRL as an unknown request: -1 with errno ENOTTY.
  const int fd = board->Open(NodeNamed(*board, "csis-32e40000.csi"), O_RDWR);
  ASSERT_GE(fd, 0);
  v4l2_control control{V4L2_CID_CONTRAST, 0};
  EXPECT_EQ(board->Ioctl(fd, VIDIOC_G_CTRL, &control), -1);
  EXPECT_EQ(errno, ENOTTY);
  board->Close(fd);
}

}  // namespace
}  // namespace ox::virt
