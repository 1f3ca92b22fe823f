// Modules on a MIPI board's I2C buses: the built-in board's ZEPS module and
// its place in sysfs, the board-file keys, and module state kept in a state
// folder across boards (processes).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "support/DocumentedExample.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cHost.h"

namespace ox::virt {
namespace {

// A missing file reads as "<missing>", so a failed comparison shows the absence rather than an
// empty string.
std::string Read(VirtualPlatform& board, const std::string& path) {
  return board.ReadFile(path).value_or("<missing>");
}

TEST(DefaultBoardI2c, TheZepsModuleAnswersOnItsBusWhereSysfsSaysItIs) {
  auto board = LoadDefaultBoard(BoardOptions{});
  ASSERT_TRUE(board);
  EXPECT_EQ(board->Stat("/dev/i2c-3").type, platform::PathType::CharDevice);
  EXPECT_EQ(Read(*board, "/sys/class/i2c-dev/i2c-3/name"), "30a50000.i2c\n");
  // Major 89 is the i2c-dev character major; minor 3 is the bus number, and /sys/dev/char/89:3
  // leads back to the same adapter.
  EXPECT_EQ(Read(*board, "/sys/class/i2c-dev/i2c-3/dev"), "89:3\n");
  EXPECT_EQ(Read(*board, "/sys/dev/char/89:3/name"), "30a50000.i2c\n");
  EXPECT_EQ(Read(*board, "/sys/bus/i2c/devices/i2c-3/name"), "30a50000.i2c\n");
  EXPECT_EQ(board->RealPath("/sys/class/i2c-adapter/i2c-3"),
            "/sys/devices/platform/30a50000.i2c/i2c-3");
  // The client's name "3-0048" is bus number, dash, four-digit hex address.
  EXPECT_EQ(Read(*board, "/sys/bus/i2c/devices/3-0048/name"), "zeps\n");
  EXPECT_EQ(board->RealPath("/sys/bus/i2c/devices/3-0048"),
            "/sys/devices/platform/30a50000.i2c/i2c-3/3-0048");

  // The sensor sub-device hangs from the module's client.
  const auto subdevs = board->ListDirectory("/sys/bus/i2c/devices/3-0048/video4linux");
  ASSERT_TRUE(subdevs);
  // Exactly one sub-device is created for the module's client.
  ASSERT_EQ(subdevs->size(), 1u);
  EXPECT_EQ(Read(*board, "/sys/class/video4linux/" + subdevs->front() + "/name"), "zeps 3-0048\n");
  EXPECT_EQ(board->Stat("/dev/" + subdevs->front()).type, platform::PathType::CharDevice);

  I2cHost host(*board, "/dev/i2c-3");
  std::vector<uint8_t> name(11);
  // Two messages, so 2; eleven bytes take the whole product name.
  EXPECT_EQ(host.Read(0x48, 0x4015, name), 2);
  EXPECT_EQ(std::string(name.begin(), name.end()), "ZEPS-AR0234");
  std::vector<uint8_t> firmware(4);
  EXPECT_EQ(host.Read(0x48, 0x3000, firmware), 2);
  EXPECT_EQ(firmware, (std::vector<uint8_t>{24, 7, 1, 1}));
}

TEST(DefaultBoardI2c, RegistersWrittenOverI2cReadBackAndReachTheIsp) {
  auto board = LoadDefaultBoard(BoardOptions{});
  ASSERT_TRUE(board);
  I2cHost host(*board, "/dev/i2c-3");
  // Write sends the register address and data in one message, so the result is 1.
  EXPECT_EQ(host.Write(0x48, 0x313E, {0x18, 0x00}), 1);
  std::vector<uint8_t> brightness(2);
  EXPECT_EQ(host.Read(0x48, 0x313E, brightness), 2);
  EXPECT_EQ(brightness, (std::vector<uint8_t>{0x18, 0x00}));
  // An AP1302 register behind the controller: a four-byte address 0xF000nnnn.
  uint8_t pointer[4] = {0xF0, 0x00, 0x00, 0x00};
  std::vector<uint8_t> chip(2);
  std::vector<i2c_msg> messages = {{0x48, 0, 4, pointer}, {0x48, I2C_M_RD, 2, chip.data()}};
  EXPECT_EQ(host.Transfer(messages), 2);
  EXPECT_EQ(chip, (std::vector<uint8_t>{0x02, 0x65})) << "the AP1302's chip version";
  // Each request is one transfer on the bus.
  EXPECT_EQ(FindI2cAdapter(*board, "/dev/i2c-3")->Bus().Log().size(), 3u);
}

class I2cModuleStateTest : public ::testing::Test {
 protected:
  TempDir temp;
};

TEST_F(I2cModuleStateTest, RegistersOutliveTheBoardThatWroteThem) {
  {
    // The first board sits in its own scope, so it is gone before the second one loads the same
    // state folder.
    auto first = LoadDefaultBoard(BoardOptions{temp.Path()});
    ASSERT_TRUE(first);
    I2cHost host(*first, "/dev/i2c-3");
    ASSERT_EQ(host.Write(0x48, 0x313E, {0x18, 0x00}), 1);
  }
  // The state file is named from the bus number and the client address.
  EXPECT_TRUE(std::filesystem::exists(temp.Path() + "/i2c-3-0048-module.state"));
  auto second = LoadDefaultBoard(BoardOptions{temp.Path()});
  ASSERT_TRUE(second);
  I2cHost host(*second, "/dev/i2c-3");
  std::vector<uint8_t> brightness(2);
  ASSERT_EQ(host.Read(0x48, 0x313E, brightness), 2);
  EXPECT_EQ(brightness, (std::vector<uint8_t>{0x18, 0x00}));
}

TEST_F(I2cModuleStateTest, AStateThatCannotBeKeptLeavesTheTransferUnacknowledged) {
  // A file where the state folder should be: nothing can be kept there.
  const std::string folder = temp.Write("not-a-folder", "");
  // The board still loads with this folder; only the write that must store state fails.
  auto board = LoadDefaultBoard(BoardOptions{folder});
  ASSERT_TRUE(board);
  I2cHost host(*board, "/dev/i2c-3");
  EXPECT_EQ(host.Write(0x48, 0x313E, {0x18, 0x00}), -EREMOTEIO);
}

TEST(I2cBoardKeys, TheDocumentedExampleLoads) {
  // Takes the YAML example under the documentation's i2c-buses heading; an empty result means the
  // heading was not found.
  const std::string example = DocumentedYamlExample("### `i2c-buses`");
  ASSERT_FALSE(example.empty());
  std::string error;
  auto board = LoadBoardText(example, error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  I2cHost host(*board, "/dev/i2c-1");
  std::vector<uint8_t> name(10);
  // The armed NAK is consumed by this first read, so the same read succeeds next time.
  EXPECT_EQ(host.Read(0x48, 0x4015, name), -ENXIO) << "the example arms one NAK";
  EXPECT_EQ(host.Read(0x48, 0x4015, name), 2);
  EXPECT_EQ(std::string(name.begin(), name.end()), "ZEPM-AR082");
  // The ZEPM module's IMU, with its one-byte register addresses.
  uint8_t idRegister = 0x0F;
  uint8_t id = 0;
  // A write of the one-byte register 0x0F, then a one-byte read of the ID.
  std::vector<i2c_msg> messages = {{0x6A, 0, 1, &idRegister}, {0x6A, I2C_M_RD, 1, &id}};
  EXPECT_EQ(host.Transfer(messages), 2);
  EXPECT_EQ(id, 0x22);
}

struct BadBus {
  const char* text;
  const char* message;
};

void PrintTo(const BadBus& bad, std::ostream* out) {
  *out << bad.message;
}

class I2cKeyErrorTest : public ::testing::TestWithParam<BadBus> {};

TEST_P(I2cKeyErrorTest, IsRefusedWithTheLineAndTheKey) {
  std::string error;
  EXPECT_EQ(LoadBoardText(std::string("i2c-buses:\n") + GetParam().text, error, BoardOptions{}),
            nullptr);
  // Only a substring of the error must match, so cases may leave out the line number.
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << "message: " << error;
}

// In the 0x6A case, the ZEPM module at 0x48 also claims its IMU's address 0x6a, which the separate
// imu device already holds. Module faults and bridge firmware are refused because a module on an
// I2C bus has no USB bridge.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, I2cKeyErrorTest,
    ::testing::Values(
        BadBus{"  - name: x.i2c\n", "line 2: i2c-buses[0]: missing key 'bus'"},
        BadBus{"  - {bus: 1}\n  - {bus: 1}\n", "line 3: i2c-buses[1].bus: bus 1 is given twice"},
        BadBus{"  - {bus: 1, speed: 10}\n", "i2c-buses[0].speed: 10 is out of range"},
        BadBus{"  - {bus: 1, faults: {nak: 1}}\n", "i2c-buses[0].faults: unknown key 'nak'"},
        BadBus{"  - bus: 1\n    devices:\n      - {address: 0x48, module: {}}\n",
               "i2c-buses[0].devices[0]: missing key 'driver'"},
        BadBus{"  - bus: 1\n    devices:\n      - {address: 0x80, driver: zeps, module: {}}\n",
               "i2c-buses[0].devices[0].address: 0x80 is out of range 3..119"},
        BadBus{"  - bus: 1\n    devices:\n      - {address: 0x48, driver: zeps, module: {}}\n"
               "      - {address: 0x48, driver: zeps, module: {}}\n",
               "line 5: i2c-buses[0].devices[1]: address 0x48 is taken twice"},
        BadBus{"  - bus: 1\n    devices:\n      - {address: 0x6A, driver: imu, module: {}}\n"
               "      - {address: 0x48, driver: zepm, module: {kind: QBM}}\n",
               "i2c-buses[0].devices[1]: address 0x6a is taken twice"},
        BadBus{"  - bus: 1\n    devices:\n"
               "      - {address: 0x48, driver: zeps, module: {bridge-firmware: 24.1.1.1}}\n",
               "i2c-buses[0].devices[0].module.bridge-firmware: a module on an I2C bus has no "
               "USB bridge"},
        BadBus{"  - bus: 1\n    devices:\n"
               "      - {address: 0x48, driver: zeps, module: {faults: {nak-transfers: 1}}}\n",
               "i2c-buses[0].devices[0].module.faults.nak-transfers: a module on an I2C bus"},
        BadBus{"  - bus: 1\n    devices:\n      - {address: 0x48, driver: zeps, module: {}, "
               "drop-off: 1}\n",
               "i2c-buses[0].devices[0]: unknown key 'drop-off'"}));

}  // namespace
}  // namespace ox::virt
