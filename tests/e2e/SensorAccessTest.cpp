// The image sensor behind the AP1302 through the public API: what the ISP's
// transfer engine is programmed with for a sensor register write and read,
// how a busy engine is given up, and where the sensor's unique ID comes
// from (the boot-data header, or the sensor's fuses found at its SID).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/MakerBoard.h"
#include "support/CameraAt.h"

namespace {

using maker_test::kQbm;
using maker_test::kQbs;
using maker_test::MakerBoard;
using maker_test::RegisterWrite;

// The AP1302 registers the controller was asked to read, in order.
std::vector<uint16_t> IspReads(ox::virt::QbsModule& module) {
  std::vector<uint16_t> reads;
  for (const auto& transfer : module.Bus().Log()) {
    if (transfer.address != 0x48 || transfer.messages.size() != 2) continue;
    const auto& address = transfer.messages[0].data;
    if (address.size() == 4 && address[0] == 0xF0) {
      reads.push_back(static_cast<uint16_t>(address[2] << 8 | address[3]));
    }
  }
  return reads;
}

size_t Count(const std::vector<uint16_t>& values, uint16_t value) {
  return static_cast<size_t>(std::count(values.begin(), values.end(), value));
}

// One sensor transfer as text: "R 20:3000" reads register 0x3000 of the
// sensor at SID 0x20, "W 6C:3040=4000" writes 0x4000 to it.
std::string Transfer(char kind, uint16_t sid, uint16_t reg, uint16_t value = 0) {
  char text[24];
  if (kind == 'R') {
    std::snprintf(text, sizeof text, "R %02X:%04X", sid, reg);
  } else {
    std::snprintf(text, sizeof text, "W %02X:%04X=%04X", sid, reg, value);
  }
  return text;
}

// The built-in board's maker cameras, and what their modules' AP1302 was
// asked to do.
class SensorBoard : public MakerBoard {
 protected:
  // The AP1302 register writes since the last Forget, in order.
  static std::vector<RegisterWrite> IspWrites(ox::virt::QbsModule& module) {
    std::vector<RegisterWrite> writes;
    for (const RegisterWrite& write : MakerBoard::Writes(module)) {
      if (write.ap1302) writes.push_back(write);
    }
    return writes;
  }

  // The values written to one AP1302 register, in order.
  static std::vector<uint16_t> Programmed(ox::virt::QbsModule& module, uint16_t reg) {
    std::vector<uint16_t> values;
    for (const RegisterWrite& write : IspWrites(module)) {
      if (write.reg == reg) values.push_back(write.value);
    }
    return values;
  }

  // The sensor transfers the engine was started with, from the transfer
  // registers as they stood at each start.
  static std::vector<std::string> Transfers(ox::virt::QbsModule& module) {
    std::vector<std::string> transfers;
    std::map<uint16_t, uint16_t> registers;
    for (const RegisterWrite& write : IspWrites(module)) {
      registers[write.reg] = write.value;
      if (write.reg != 0x60AC) continue;
      if (write.value == 0x6032 && registers[0x60A6] == 0x60A4) {
        transfers.push_back(Transfer('R', registers[0x60A0] & 0xFF, registers[0x60A2]));
      } else if (write.value == 0x0301) {
        transfers.push_back(
            Transfer('W', registers[0x60A4] & 0xFF, registers[0x60A6], registers[0x60A2]));
      } else {
        transfers.push_back("?");
      }
    }
    return transfers;
  }
};

class SensorAccessTest : public SensorBoard {};

TEST_F(SensorAccessTest, WriteProgramsTheTransferEngineAndReachesTheSensor) {
  // The QBM camera's AR0821 answers at SID 0x6C.
  auto camera = Open(kQbm);
  auto& module = Module(kQbm);
  Forget(module);
  ASSERT_EQ(OxAP1302SensorRegisterWrite(camera, 0x6C, 0x3040, 0x4000), 0) << log.Text();
  const std::vector<RegisterWrite> expected = {{true, 0x60A8, 0x0000}, {true, 0x60AA, 0x0002},
                                               {true, 0x60A0, 0x0000}, {true, 0x60A2, 0x4000},
                                               {true, 0x60A4, 0xF36C}, {true, 0x60A6, 0x3040},
                                               {true, 0x60AC, 0x0301}};
  EXPECT_EQ(IspWrites(module), expected);
  // The engine was idle before the transfer and is polled through its busy
  // readings after it until it is done.
  EXPECT_EQ(IspReads(module), std::vector<uint16_t>(2 + ox::virt::Ap1302::kTransferPolls, 0x60AC));
  EXPECT_EQ(module.Controller().SensorRegisters().at(0x3040), 0x4000);
  EXPECT_TRUE(
      log.Contains("[debug] QBM camera: AP1302SensorRegisterWrite AdvWriteSensorRegister "
                   "Success. Sensor Reg=0x3040, Data=0x4000\n"))
      << log.Text();
}

TEST_F(SensorAccessTest, ReadProgramsTheTransferEngineAndReturnsTheDeliveredWord) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  Forget(module);
  uint16_t value = 0;
  ASSERT_EQ(OxAP1302SensorRegisterRead(camera, 0x20, 0x3000, value), 0) << log.Text();
  EXPECT_EQ(value, 0x0A56);  // the AR0234's chip id
  const std::vector<RegisterWrite> expected = {{true, 0x60A8, 0x0000}, {true, 0x60AA, 0x0002},
                                               {true, 0x60A0, 0x0320}, {true, 0x60A2, 0x3000},
                                               {true, 0x60A4, 0x0000}, {true, 0x60A6, 0x60A4},
                                               {true, 0x60AC, 0x6032}};
  EXPECT_EQ(IspWrites(module), expected);
  // ISP alive, engine idle, (transfer), ISP alive, engine busy then done, the word.
  std::vector<uint16_t> reads{0x0000, 0x60AC, 0x0000};
  reads.insert(reads.end(), 1 + ox::virt::Ap1302::kTransferPolls, 0x60AC);
  reads.push_back(0x60A4);
  EXPECT_EQ(IspReads(module), reads);
  for (const char* line :
       {"[debug] QBS camera: AP1302SensorRegisterRead Sen_SID:0x20, Sen_AddrReg:0x3000\n",
        "[debug] QBS camera: AP1302SensorRegisterRead ISP IS WORKING! ISP_ID:0x265\n",
        "[debug] QBS camera: AP1302SensorRegisterRead I2C BUS 1 Check Addr:0x60ac, Data:0x0\n",
        "[debug] QBS camera: AP1302SensorRegisterRead Check Status Addr:0x60ac, Data:0x0\n"}) {
    EXPECT_TRUE(log.Contains(line)) << line << log.Text();
  }
}

// Only the low three bits of the status tell a running transfer: the engine
// ends a transfer nobody answered with 0x0008, and the next one goes ahead.
TEST_F(SensorAccessTest, StatusWithOnlyBitThreeSetIsIdle) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  ASSERT_EQ(OxAP1302SensorRegisterWrite(camera, 0x6E, 0x3040, 0x1234), 0);
  uint16_t status = 0;
  ASSERT_EQ(OxAP1302I2CRead(camera, 0x60AC, status), 0);
  ASSERT_EQ(status, 0x0008);
  Forget(module);
  ASSERT_EQ(OxAP1302SensorRegisterWrite(camera, 0x20, 0x3040, 0x4000), 0) << log.Text();
  EXPECT_EQ(module.Controller().SensorRegisters().at(0x3040), 0x4000);
  EXPECT_EQ(IspReads(module).front(), 0x60AC);
  EXPECT_EQ(Count(IspReads(module), 0x60AC), 2u + ox::virt::Ap1302::kTransferPolls);
}

// A transfer engine that never finishes is given up after 20 status
// readings for a write and 21 for a read; the next transfer finds it busy
// before it starts and programs nothing.
TEST_F(SensorAccessTest, BusyEngineIsGivenUpAfterItsReadings) {
  struct Case {
    const char* operation;
    std::function<int(std::shared_ptr<OxCamera>)> call;
    size_t readings;
  };
  uint16_t value = 0x5555;
  const std::vector<Case> cases = {
      {"AP1302SensorRegisterWrite",
       [](auto c) { return OxAP1302SensorRegisterWrite(c, 0x20, 0x3040, 1); }, 20},
      {"AP1302SensorRegisterRead",
       [&value](auto c) { return OxAP1302SensorRegisterRead(c, 0x20, 0x3000, value); }, 21},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.operation);
    auto camera = Open(kQbs);
    auto& module = Module(kQbs);
    module.Controller().SetIspTransferStuck(true);
    Forget(module);
    EXPECT_EQ(each.call(camera), -1);
    EXPECT_EQ(Count(IspReads(module), 0x60AC), 1 + each.readings);
    EXPECT_TRUE(log.Contains(std::string("[error] QBS camera: ") + each.operation +
                             " Check Status Fail!\n"))
        << log.Text();

    Forget(module);
    EXPECT_EQ(each.call(camera), -1);
    EXPECT_EQ(Count(IspReads(module), 0x60AC), each.readings);
    EXPECT_TRUE(Programmed(module, 0x60AC).empty());
    EXPECT_TRUE(log.Contains(std::string("[error] QBS camera: ") + each.operation +
                             " I2C BUS 1 Check Fail!\n"))
        << log.Text();
    // Freed, the engine finishes its transfer at the next status reading.
    module.Controller().SetIspTransferStuck(false);
    uint16_t status = 0;
    ASSERT_EQ(OxAP1302I2CRead(camera, 0x60AC, status), 0);
    ASSERT_EQ(OxAP1302I2CRead(camera, 0x60AC, status), 0);
    ASSERT_EQ(status & 0x7, 0);
  }
  EXPECT_EQ(value, 0x5555);
}

TEST_F(SensorAccessTest, UniqueIdOfATrustedHeaderNeedsNoSensorTransfer) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  Forget(module);
  std::string uid;
  ASSERT_EQ(OxGetSensorUniqueID(camera, uid), 0) << log.Text();
  EXPECT_EQ(uid, "1A2B3C4D5E6F708192A3B4C5D6E7F809");
  EXPECT_TRUE(Programmed(module, 0x60AC).empty());
  EXPECT_TRUE(log.Contains("[debug] QBS camera: GetSensorUniqueID Check Header V3 SUCCESS!\n"));
  EXPECT_TRUE(
      log.Contains("[debug] QBS camera: GetSensorUniqueID Get Header V3 Fuse ID: "
                   "1A2B3C4D5E6F708192A3B4C5D6E7F809\n"));
}

TEST_F(SensorAccessTest, ReachesTheSensorOfAZepsModuleOverI2c) {
  auto camera = CameraAt("/dev/video8");
  ASSERT_TRUE(camera);
  ASSERT_EQ(OxOpen(camera), 0);
  uint16_t chipId = 0;
  ASSERT_EQ(OxAP1302SensorRegisterRead(camera, 0x20, 0x3000, chipId), 0) << log.Text();
  EXPECT_EQ(chipId, 0x0A56);
  ASSERT_EQ(OxAP1302SensorRegisterWrite(camera, 0x20, 0x3040, 0x4000), 0) << log.Text();
  uint16_t word = 0;
  ASSERT_EQ(OxAP1302SensorRegisterRead(camera, 0x20, 0x3040, word), 0);
  EXPECT_EQ(word, 0x4000);
  std::string uid;
  ASSERT_EQ(OxGetSensorUniqueID(camera, uid), 0) << log.Text();
  EXPECT_EQ(uid.size(), 32u);
}

// The QBS camera of the built-in board with its module's sensor and header
// keys replaced.
class SensorUniqueIdTest : public SensorBoard {
 protected:
  void SetUp() override {}

  void Build(const std::string& moduleKeys) {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    std::string text = ox::virt::DefaultBoardText();
    const std::string header = "      header: {product-name: QBS-AR0234}\n";
    const size_t at = text.find(header);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, header.size(), moduleKeys);
    std::string error;
    auto made = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
    ASSERT_TRUE(made) << error;
    board = made.get();
    ox::platform::Install(std::move(made));
    OxSetLogLevel(OX_LOG_LEVEL_TRACE);
    log.Attach();
    camera = Open(kQbs);
    Forget(Module(kQbs));
  }

  std::shared_ptr<OxCamera> camera;
};

// Fuse words 0x1111 to 0x8888 from the lowest register up: the ID starts
// with the highest.
constexpr const char* kFuseId = "88887777666655554444333322221111";

TEST_F(SensorUniqueIdTest, ErasedHeaderChecksumFallsBackToTheSensorsFuses) {
  ASSERT_NO_FATAL_FAILURE(
      Build(std::string("      sensor: {fuse-id: ") + kFuseId +
            "}\n      header: {product-name: QBS-AR0234, fix-checksum: 0xFFFF}\n"));
  auto& platform = ox::platform::Current();
  const auto started = platform.MonotonicNow();
  std::string uid;
  ASSERT_EQ(OxGetSensorUniqueID(camera, uid), 0) << log.Text();
  EXPECT_EQ(uid, kFuseId);
  // Two settling waits of half a second, on the board's clock.
  EXPECT_GE(platform.MonotonicNow() - started, std::chrono::seconds(1));
  EXPECT_TRUE(log.Contains(
      "[warning] QBS camera: GetSensorUniqueID Check Header V3 Fix Checksum Fail: 0xffff\n"))
      << log.Text();
  EXPECT_TRUE(
      log.Contains("[debug] QBS camera: GetSensorUniqueID Continue to read UID from "
                   "sensor...\n"));
  EXPECT_TRUE(log.Contains("[debug] QBS camera: GetSensorUniqueID Get USB FW Ver: 24.07.03.01\n"));
  EXPECT_TRUE(log.Contains(std::string("[debug] QBS camera: GetSensorUniqueID GetUniqueSensorID "
                                       "Success! Sensor UID = ") +
                           kFuseId + "\n"));
  // The lowest fuse word, read on its own now that the read-out is on.
  uint16_t word = 0;
  ASSERT_EQ(OxAP1302SensorRegisterRead(camera, 0x20, 0x3800, word), 0);
  EXPECT_EQ(word, 0x1111);
}

// The sensor is looked for at 0x20, 0x6C and 0x6E, and its chip id picks
// where its fuse words lie; the read-out is switched on at the SID found.
struct SensorCase {
  uint16_t sid;
  uint16_t chipId;
  std::vector<std::string> search;  // the chip-id reads until the sensor answers
  uint16_t fuseBase;
};

class SensorSearchTest : public SensorUniqueIdTest,
                         public testing::WithParamInterface<SensorCase> {};

TEST_P(SensorSearchTest, SensorIsFoundAtItsSidAndReadAtItsFuseBase) {
  const SensorCase& c = GetParam();
  char keys[160];
  std::snprintf(keys, sizeof keys,
                "      sensor: {sid: 0x%02X, chip-id: 0x%04X, fuse-id: %s}\n"
                "      header: {product-name: QBS-AR0234, version: 2}\n",
                c.sid, c.chipId, kFuseId);
  ASSERT_NO_FATAL_FAILURE(Build(keys));
  std::string uid;
  ASSERT_EQ(OxGetSensorUniqueID(camera, uid), 0) << log.Text();
  EXPECT_EQ(uid, kFuseId);
  // A header of another version is passed over without a word.
  EXPECT_FALSE(log.Contains("Header V3"));

  std::vector<std::string> expected = c.search;
  expected.push_back(Transfer('W', c.sid, 0x304C, 0x0100));
  expected.push_back(Transfer('W', c.sid, 0x304A, 0x0210));
  for (int i = 0; i < 8; ++i) {
    expected.push_back(Transfer('R', c.sid, static_cast<uint16_t>(c.fuseBase + 2 * i)));
  }
  EXPECT_EQ(Transfers(Module(kQbs)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, SensorSearchTest,
    testing::Values(
        // An AR0234 that answers only at the last SID.
        SensorCase{
            0x6E,
            0x0A56,
            {Transfer('R', 0x20, 0x3000), Transfer('R', 0x6C, 0x3000), Transfer('R', 0x6E, 0x3000)},
            0x3800},
        // The AR0821 and AR0822 keep their fuse words lower.
        SensorCase{
            0x6C, 0x2557, {Transfer('R', 0x20, 0x3000), Transfer('R', 0x6C, 0x3000)}, 0x34C0},
        SensorCase{0x20, 0x0F56, {Transfer('R', 0x20, 0x3000)}, 0x34C0}),
    [](const testing::TestParamInfo<SensorCase>& info) {
      char name[24];
      std::snprintf(name, sizeof name, "Sid%02XChip%04X", info.param.sid, info.param.chipId);
      return std::string(name);
    });

TEST_F(SensorUniqueIdTest, SensorInStandbyIsWokenFirst) {
  ASSERT_NO_FATAL_FAILURE(Build(
      "      sensor: {standby: true}\n      header: {product-name: QBS-AR0234, version: 2}\n"));
  std::string uid;
  ASSERT_EQ(OxGetSensorUniqueID(camera, uid), 0) << log.Text();
  EXPECT_EQ(uid, "1A2B3C4D5E6F708192A3B4C5D6E7F809");
  EXPECT_EQ(Programmed(Module(kQbs), 0x601A), std::vector<uint16_t>{0x0380});
  EXPECT_TRUE(log.Contains("[info] QBS camera: GetSensorUniqueID Wake Sensor Up Success!\n"))
      << log.Text();
}

// A sensor that answers its chip id as 0 is taken for none at all.
TEST_F(SensorUniqueIdTest, NoChipIdAtAnySidIsAFailure) {
  ASSERT_NO_FATAL_FAILURE(Build(
      "      faults: {sensor-chip-id: 0}\n      header: {product-name: QBS-AR0234, version: 2}\n"));
  std::string uid = "unchanged";
  EXPECT_EQ(OxGetSensorUniqueID(camera, uid), -1);
  EXPECT_EQ(uid, "unchanged");
  EXPECT_EQ(Transfers(Module(kQbs)),
            (std::vector<std::string>{Transfer('R', 0x20, 0x3000), Transfer('R', 0x6C, 0x3000),
                                      Transfer('R', 0x6E, 0x3000)}));
  EXPECT_TRUE(log.Contains("[error] QBS camera: GetSensorUniqueID Check Sensor SID Fail!\n"));
}

}  // namespace
