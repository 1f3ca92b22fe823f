// The QBI module on its own: the bridge's native ISP access, the AP1302 on
// the bridge's bus with its boot from the EEPROM, the sensor-interface port
// master, the 24-series boot-data EEPROM, and the state it keeps.
#include "virtual/modules/QbiModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "support/TempDir.h"
#include "virtual/modules/TunnelHost.h"
#include "virtual/modules/VideoNodeHost.h"

namespace ox::virt {
namespace {

using testing::ManualClock;
using testing::TunnelHost;

// Settings for the QBI module under test. The sensor's chip id 0x0153 and sid 0x6C are what the
// port-master and transfer-engine tests expect the sensor to answer with.
ModuleSettings QbiSettings() {
  ModuleSettings settings;
  settings.kind = ModuleKind::QBI;
  settings.bridgeFirmware = {24, 7, 3, 1};
  settings.header.productName = "QBI-AR1335";
  settings.sensor.chipId = 0x0153;
  settings.sensor.sid = 0x6C;
  return settings;
}

// Native ISP access (selector 5) and the tunnel, as a host sends them.
class QbiHost : public TunnelHost {
 public:
  explicit QbiHost(QbiModule& module) : TunnelHost(module) {}

  // Sends a raw selector-5 request so tests can pass malformed ones. A well-formed request is five
  // bytes, with the operation in the first byte.
  int Native(std::vector<uint8_t>& request) { return Query(5, UVC_SET_CUR, request); }
  // The value starts at a marker so that a failed read, already reported by the EXPECT, does not
  // pass for 0.
  uint16_t Native(uint16_t reg) {
    uint16_t value = 0xDEAD;
    EXPECT_EQ(testing::ReadNativeIsp(*this, reg, value), 0) << std::hex << reg;
    return value;
  }
  int WriteNative(uint16_t reg, uint16_t value) {
    return testing::WriteNativeIsp(*this, reg, value);
  }
  // A 32-bit register through the tunnel at 0x3D.
  int Write32(uint16_t reg, uint32_t value) {
    // Two address bytes, then the value with its most significant byte first.
    return Write(0x3D, 2, reg,
                 {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  }
  // The first byte is widened to uint32_t because a promoted int shifted by 24 would overflow for
  // bytes of 0x80 and above. A short reply returns a marker instead.
  uint32_t Read32(uint16_t reg) {
    std::vector<uint8_t> out;
    EXPECT_EQ(Read(0x3D, 2, reg, 4, out), 0) << std::hex << reg;
    return out.size() == 4 ? (uint32_t{out[0]} << 24 | out[1] << 16 | out[2] << 8 | out[3])
                           : 0xDEADBEEF;
  }
};

class QbiModuleTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so clock must stay above module, whose constructor
  // takes clock.Function(), and module above host.
  explicit QbiModuleTest(ModuleSettings settings = QbiSettings())
      : module(settings, clock.Function()) {}
  ManualClock clock;
  QbiModule module;
  QbiHost host{module};
};

// Each request moves one ISP register. It is carried out as a two-message transfer to 0x3D on the
// module's bus, whose first message holds the register address.
TEST_F(QbiModuleTest, NativeAccessIsOneIspRegisterPerRequest) {
  EXPECT_EQ(host.Native(0x0000), 0x0265) << "chip version";
  ASSERT_EQ(host.WriteNative(0x7000, 0xF800), 0);
  EXPECT_EQ(host.Native(0x7000), 0xF800);
  const std::vector<I2cTransferRecord> log = module.Bus().Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().address, 0x3D) << "carried out on the bus";
  ASSERT_EQ(log.back().messages.size(), 2u);
  EXPECT_EQ(log.back().messages[0].data, (std::vector<uint8_t>{0x70, 0x00}));

  // A GET_CUR on selector 5 only fetches what an earlier read request left, so with nothing
  // pending, or after a write, it fails with -EILSEQ.
  std::vector<uint8_t> reply(5);
  EXPECT_EQ(host.Query(5, UVC_GET_CUR, reply), -EILSEQ) << "nothing read to fetch";
  ASSERT_EQ(host.WriteNative(0x7002, 0x1000), 0);
  EXPECT_EQ(host.Query(5, UVC_GET_CUR, reply), -EILSEQ) << "a write leaves nothing";
  // Operation byte 2 is outside the operations accepted, and the next request is four bytes, one
  // short of the five the native path takes.
  std::vector<uint8_t> badOperation{2, 0x70, 0x00, 0, 0};
  EXPECT_EQ(host.Native(badOperation), -ERANGE);
  std::vector<uint8_t> shortRequest{1, 0x70, 0x00, 0};
  EXPECT_EQ(host.Query(5, UVC_SET_CUR, shortRequest), -ENOBUFS);
  // 0xE000 lies in the 32-bit range the port master uses, so a 16-bit native write there is
  // refused.
  EXPECT_EQ(host.WriteNative(0xE000, 1), -EPIPE) << "a 32-bit register is not a 16-bit access";
  // The QBI answers selectors 7 and 12 with -ENOENT, just as the QBS below answers selector 5.
  for (uint8_t qbsOnly : {7, 12}) {
    std::vector<uint8_t> one{1};
    EXPECT_EQ(host.Query(qbsOnly, UVC_SET_CUR, one), -ENOENT) << int{qbsOnly};
  }
}

// A default QBS module refuses with -ENOENT the same well-formed request that reaches the ISP on a
// QBI.
TEST(QbiBridge, QbsBridgeHasNoNativeAccess) {
  ManualClock clock;
  QbsModule qbs(ModuleSettings{}, clock.Function());
  TunnelHost host(qbs);
  std::vector<uint8_t> request{1, 0, 0, 0, 0};
  EXPECT_EQ(host.Query(5, UVC_SET_CUR, request), -ENOENT);
}

// Tunnel accesses must start on an even address, cover whole registers and use two address bytes.
// Anything else fails with -EPIPE and writes nothing, as the 0x7000 read-back shows.
TEST_F(QbiModuleTest, TunnelReachesWholeRegistersOnly) {
  std::vector<uint8_t> out;
  ASSERT_EQ(host.Read(0x3D, 2, 0x2028, 4, out), 0) << "exposure maximum, two registers";
  // The four bytes are the 16-bit registers 0x2028 and 0x202A together: 0x00008235.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x00, 0x82, 0x35}));
  EXPECT_EQ(host.Read(0x3D, 2, 0x2028, 3, out), -EPIPE) << "ends inside a register";
  EXPECT_EQ(host.Read(0x3D, 2, 0x2029, 2, out), -EPIPE) << "odd address";
  // 0xE002 is the middle of the 32-bit register at 0xE000.
  EXPECT_EQ(host.Write(0x3D, 2, 0xE002, {0, 0}), -EPIPE) << "inside a 32-bit register";
  EXPECT_EQ(host.Write(0x3D, 2, 0x7000, {0x10, 0x00, 0x20}), -EPIPE);
  EXPECT_EQ(host.Native(0x7000), 0x0000) << "nothing of a refused write lands";
  EXPECT_EQ(host.Write(0x3D, 1, 0x70, {0, 0}), -EPIPE) << "one address byte";
  // 0x1E00 carries 30 in its upper byte.
  EXPECT_EQ(host.Native(0x2020), 0x1E00) << "30 frames per second";
}

// The timestamp at 0x6128 is four bytes of whole seconds followed by a fraction, so 5.5 s reads
// 0,0,0,5 then 0x80,0,0,0.
TEST_F(QbiModuleTest, TimestampAndFrameCounterRunAndReset) {
  clock.now = std::chrono::milliseconds(5500);
  std::vector<uint8_t> stamp;
  ASSERT_EQ(host.Read(0x3D, 2, 0x6128, 8, stamp), 0);
  EXPECT_EQ(stamp, (std::vector<uint8_t>{0, 0, 0, 5, 0x80, 0, 0, 0}));
  // The frame count sits in the upper byte of 0x0002: 5.5 s × 30 = 165, taken modulo 256 to fit
  // the byte.
  EXPECT_EQ(host.Native(0x0002) >> 8, 165 % 256) << "5.5 s at 30 frames per second";

  // Writing 0x0300 to 0x6126 resets both the timestamp and the frame counter, which then count
  // again from the clock.
  ASSERT_EQ(host.WriteNative(0x6126, 0x0300), 0);
  EXPECT_EQ(host.Native(0x6126), 0x0000) << "the reset bits read back clear";
  clock.now += std::chrono::milliseconds(250);
  ASSERT_EQ(host.Read(0x3D, 2, 0x6128, 8, stamp), 0);
  // 250 ms after the reset, 0x40 in the fraction is a quarter second, and 0.25 s × 30 = 7.5
  // frames, counted as 7.
  EXPECT_EQ(stamp, (std::vector<uint8_t>{0, 0, 0, 0, 0x40, 0, 0, 0}));
  EXPECT_EQ(host.Native(0x0002) >> 8, 7);
  // The write to the timestamp is accepted with 0 but changes nothing.
  EXPECT_EQ(host.Write(0x3D, 2, 0x6128, {0, 0}), 0);
  ASSERT_EQ(host.Read(0x3D, 2, 0x6128, 4, stamp), 0);
  EXPECT_EQ(stamp, (std::vector<uint8_t>{0, 0, 0, 0})) << "read-only";
}

// At power-up the low nibble of 0x5002 is 0xC. Writing 0x0290 changes it, and from then on the
// current exposure follows 0x500C/0x500E and the current gain at 0x0192 follows 0x5006.
TEST_F(QbiModuleTest, CurrentExposureAndGainFollowTheMode) {
  EXPECT_EQ(host.Native(0x5002) & 0xF, 0xC) << "automatic at power-up";
  // The current exposure is 32 bits, split high at 0x00E8 and low at 0x00EA.
  EXPECT_EQ(host.Native(0x00E8) << 16 | host.Native(0x00EA), 20000);
  ASSERT_EQ(host.WriteNative(0x5002, 0x0290), 0);
  ASSERT_EQ(host.WriteNative(0x500C, 0x0001), 0);
  ASSERT_EQ(host.WriteNative(0x500E, 0x86A0), 0);
  ASSERT_EQ(host.WriteNative(0x5006, 0x1000), 0);
  // 0x0001 << 16 | 0x86A0 = 100000.
  EXPECT_EQ(host.Native(0x00E8) << 16 | host.Native(0x00EA), 100000);
  ASSERT_EQ(host.WriteNative(0x500C, 0xFFFF), 0);
  EXPECT_EQ(host.Native(0x00E8), 0xFFFF) << "the whole 32-bit exposure";
  EXPECT_EQ(host.Native(0x0192), 0x1000);
}

// A module built with the sensor in standby shows bit 0x0200 of 0x601A set, and writing 0x0380
// clears it.
TEST_F(QbiModuleTest, SensorWakesThroughTheStandbyRegister) {
  QbiModule asleep(
      [] {
        ModuleSettings settings = QbiSettings();
        settings.sensor.standby = true;
        return settings;
      }(),
      clock.Function());
  QbiHost sleepy(asleep);
  EXPECT_EQ(sleepy.Native(0x601A) & 0x0200, 0x0200);
  ASSERT_EQ(sleepy.WriteNative(0x601A, 0x0380), 0);
  EXPECT_EQ(sleepy.Native(0x601A) & 0x0200, 0);
}

// The sensor read through the port master, as the product check drives it.
uint32_t PortMasterRead(QbiHost& host, uint8_t sid, uint16_t reg, uint32_t& control) {
  // Writes the sid, control 8, the sensor register, then 1 to 0xE000 as GO. This first GO only
  // sends the address, which is why 0xE004 reads 0 afterwards in the test below.
  EXPECT_EQ(host.Write32(0xE008, sid), 0);
  EXPECT_EQ(host.Write32(0xE004, 8), 0);
  EXPECT_EQ(host.Write32(0xE00C, reg), 0);
  EXPECT_EQ(host.Write32(0xE000, 1), 0);
  // Each read of 0xE000 is one poll. GO reads 1 until its polls are used up, and the limit of ten
  // keeps a stuck master from looping forever.
  for (int poll = 0; poll < 10 && host.Read32(0xE000) != 0; ++poll) {
  }
  control = host.Read32(0xE004);
  // A nonzero control after the address phase (0x108 when nobody answers) ends the read, returning
  // 0 with the code left in control.
  if (control != 0) return 0;
  // The second GO, with control 1, fetches the value into 0xE010.
  EXPECT_EQ(host.Write32(0xE004, 1), 0);
  EXPECT_EQ(host.Write32(0xE000, 1), 0);
  for (int poll = 0; poll < 10 && host.Read32(0xE000) != 0; ++poll) {
  }
  control = host.Read32(0xE004);
  return host.Read32(0xE010);
}

// The 0xF038 writes select a page, and the 0xE0xx writes that follow land in that page's copy, so
// the order of the pairs matters.
void BringUp(QbiHost& host) {
  const std::pair<uint16_t, uint32_t> writes[] = {
      {0xF038, 0x00200000}, {0xE008, 0x0000078F}, {0xF038, 0x002B0000}, {0xE020, 0x04400201},
      {0xF038, 0x002A0000}, {0xE000, 0x00000490}, {0xE004, 0x0000069A}, {0xE000, 0x0000049A},
      {0xF038, 0x00290000}, {0xE014, 0x001E00EF}, {0xE028, 0x001E00EF}};
  for (const auto& [reg, value] : writes) ASSERT_EQ(host.Write32(reg, value), 0) << std::hex << reg;
}

TEST_F(QbiModuleTest, PortMasterReadsTheSensorAfterItsGoPolls) {
  // This write to 0xF05A restarts the ISP, as the boot test shows, and the chip version still
  // answers afterwards.
  ASSERT_EQ(host.Write(0x3D, 2, 0xF05A, {0x00, 0x14}), 0);
  EXPECT_EQ(host.Native(0x0000), 0x0265);
  BringUp(host);
  ASSERT_EQ(host.Write32(0xE008, 0x6C), 0);
  ASSERT_EQ(host.Write32(0xE004, 8), 0);
  ASSERT_EQ(host.Write32(0xE00C, 0x3000), 0);
  ASSERT_EQ(host.Write32(0xE000, 1), 0);
  // A GO stays busy for exactly kGoPolls reads of 0xE000 and clears on the next one.
  for (int poll = 0; poll < SensorPortMaster::kGoPolls; ++poll)
    EXPECT_EQ(host.Read32(0xE000), 1u) << "busy at poll " << poll;
  EXPECT_EQ(host.Read32(0xE000), 0u);
  EXPECT_EQ(host.Read32(0xE004), 0u) << "address sent";

  uint32_t control = 0;
  // 0x0153 is settings.sensor.chipId, and the data phase leaves control at 1.
  EXPECT_EQ(PortMasterRead(host, 0x6C, 0x3000, control), 0x0153u);
  EXPECT_EQ(control, 1u);
  EXPECT_EQ(PortMasterRead(host, 0x6C, 0x31FE, control), 0x0412u) << "customer id";
  EXPECT_EQ(PortMasterRead(host, 0x20, 0x3000, control), 0u);
  EXPECT_EQ(control, 0x108u) << "nobody at 0x20";

  // Page 0x2A again shows 0x49A, the value BringUp last wrote to 0xE000 while that page was
  // selected. The GOs run on page 0x29 did not touch it.
  ASSERT_EQ(host.Write32(0xF038, 0x002A0000), 0);
  EXPECT_EQ(host.Read32(0xE000), 0x49Au) << "another page keeps what was written";
}

// Without BringUp's writes, the GO ends with the same 0x108 that an absent device gives.
TEST_F(QbiModuleTest, PortMasterWithoutTimingDoesNotRun) {
  ASSERT_EQ(host.Write32(0xF038, 0x00290000), 0);
  uint32_t control = 0;
  PortMasterRead(host, 0x6C, 0x3000, control);
  EXPECT_EQ(control, 0x108u);
}

// 0x60A0 holds the sid 0x6C in its low byte and 0x60A2 holds the sensor register 0x31FE. Writing
// 0x6032 to 0x60AC starts the transfer, and the result is read from 0x60A4, the value written to
// 0x60A6.
TEST_F(QbiModuleTest, TransferEngineReachesTheSensorAfterItsBusyPolls) {
  for (auto [reg, value] : {std::pair<uint16_t, uint16_t>{0x60A8, 0},
                            {0x60AA, 2},
                            {0x60A0, 0x036C},
                            {0x60A2, 0x31FE},
                            {0x60A4, 0},
                            {0x60A6, 0x60A4},
                            {0x60AC, 0x6032}}) {
    ASSERT_EQ(host.WriteNative(reg, value), 0);
  }
  int busy = 0;
  while (busy < 10 && (host.Native(0x60AC) & 0x7) != 0) ++busy;
  EXPECT_EQ(busy, Ap1302::kTransferPolls);
  // 0x0412 is the sensor's 0x31FE, the same value the port master reads as the customer id.
  EXPECT_EQ(host.Native(0x60A4), 0x0412);
}

class QbiFaultTest : public QbiModuleTest {
 protected:
  // Arms stuck ISP transfers and a write-refusing EEPROM page. The page's address 0x10080 lies in
  // the upper half, which 0x55 reaches at 0x0080.
  static ModuleSettings Faulty() {
    ModuleSettings settings = QbiSettings();
    settings.faults.ispTransferStuck = true;
    settings.faults.eepromRefusedPage = 0x10080;
    return settings;
  }
  QbiFaultTest() : QbiModuleTest(Faulty()) {}
};

TEST_F(QbiFaultTest, StuckEnginesAndABadBlock) {
  ASSERT_EQ(host.WriteNative(0x60AC, 0x6032), 0);
  // Both the transfer engine and, after BringUp, the port master's GO stay busy well past their
  // normal poll counts.
  for (int poll = 0; poll < 30; ++poll) ASSERT_NE(host.Native(0x60AC) & 0x7, 0);
  BringUp(host);
  ASSERT_EQ(host.Write32(0xE000, 1), 0);
  for (int poll = 0; poll < 30; ++poll) ASSERT_EQ(host.Read32(0xE000), 1u);

  // Pages are 128 bytes, so the block at 0x0080 covers the refused page exactly and the blocks at
  // 0x0000 and 0x0100 are its neighbours. Even a single byte at 0x00FF is refused.
  const std::vector<uint8_t> block(128, 0x5A);
  EXPECT_EQ(host.Write(0x55, 2, 0x0000, block), 0);
  EXPECT_EQ(host.Write(0x55, 2, 0x0080, block), -EPIPE) << "the bad block";
  EXPECT_EQ(host.Write(0x55, 2, 0x00FF, {1}), -EPIPE);
  EXPECT_EQ(host.Write(0x55, 2, 0x0100, block), 0);
  // The refused page keeps its erased 0xFF.
  EXPECT_EQ(module.Eeprom().Contents(0x10080, 1)[0], 0xFF);
  std::vector<uint8_t> out;
  EXPECT_EQ(host.Read(0x55, 2, 0x0080, 4, out), 0) << "reads still work";
}

// answeredChipId replaces what the sensor answers at 0x3000, and the port master passes that value
// on unchanged.
TEST(QbiFaults, WrongChipIdReachesTheHost) {
  ModuleSettings settings = QbiSettings();
  settings.sensor.answeredChipId = 0x0A56;
  ManualClock clock;
  QbiModule module(settings, clock.Function());
  QbiHost host(module);
  BringUp(host);
  uint32_t control = 0;
  EXPECT_EQ(PortMasterRead(host, 0x6C, 0x3000, control), 0x0A56u);
}

// The boot-data EEPROM at 0x54 (lower half) and 0x55 (upper half).
TEST_F(QbiModuleTest, EepromHoldsAValidHeaderFromTheFactory) {
  // Byte 0 is 3, bytes 101–102 hold the little-endian sum of bytes 0–100 modulo 65535, and bytes
  // 123–124 hold the same over bytes 0–122, first checksum included. The product name from the
  // settings fills bytes 21–30.
  std::vector<uint8_t> header;
  ASSERT_EQ(host.Read(0x54, 2, 0x0000, 125, header), 0);
  EXPECT_EQ(header[0], 3);
  EXPECT_EQ(header[101] | header[102] << 8,
            std::accumulate(header.begin(), header.begin() + 101, 0u) % 65535);
  EXPECT_EQ(header[123] | header[124] << 8,
            std::accumulate(header.begin(), header.begin() + 123, 0u) % 65535);
  EXPECT_EQ(std::string(header.begin() + 21, header.begin() + 31), "QBI-AR1335");
  // 0x6002 and 0x0006 both read 0 after the ISP has booted from that header.
  EXPECT_EQ(host.Native(0x6002), 0x0000) << "booted";
  EXPECT_EQ(host.Native(0x0006), 0x0000);
}

TEST_F(QbiModuleTest, EepromPageWritesWrapWithinTheirPage) {
  std::vector<uint8_t> data(8);
  std::iota(data.begin(), data.end(), 1);
  // The page runs from 0x0080 to 0x00FF, so bytes 1–4 fill 0x00FC–0x00FF and bytes 5–8 wrap to
  // 0x0080 instead of crossing into 0x0100.
  ASSERT_EQ(host.Write(0x54, 2, 0x00FC, data), 0) << "four bytes past the page's end";
  EXPECT_EQ(module.Eeprom().Contents(0x00FC, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(module.Eeprom().Contents(0x0080, 4), (std::vector<uint8_t>{5, 6, 7, 8}))
      << "wrapped to the start of the page";
  EXPECT_EQ(module.Eeprom().Contents(0x0100, 1)[0], 0xFF) << "the next page is untouched";

  std::vector<uint8_t> full(130);
  std::iota(full.begin(), full.end(), 0);
  // At 0x55, 0xFF80 is 0x1FF80, the last page. The 130 bytes fill its 128, and the extra 128 and
  // 129 overwrite its first two bytes, leaving 2 at 0x1FF82.
  ASSERT_EQ(host.Write(0x55, 2, 0xFF80, full), 0);
  EXPECT_EQ(module.Eeprom().Contents(0x1FF80, 2), (std::vector<uint8_t>{128, 129}))
      << "more than a page overwrites its first bytes";
  EXPECT_EQ(module.Eeprom().Contents(0x1FF82, 1)[0], 2);
}

TEST_F(QbiModuleTest, EepromReadsAreSequentialAndWrapInTheirHalf) {
  // Through 0x55, 0xFFFE is 0x1FFFE and 0x0000 is 0x10000, the start of the half.
  ASSERT_EQ(host.Write(0x55, 2, 0xFFFE, {0xAA, 0xBB}), 0);
  ASSERT_EQ(host.Write(0x55, 2, 0x0000, {0xCC}), 0);
  std::vector<uint8_t> out;
  ASSERT_EQ(host.Read(0x55, 2, 0xFFFE, 3, out), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC})) << "wraps to the half's start";
  // With zero address bytes the read continues from the current address, which after the
  // three-byte read is 0x10001, still erased.
  ASSERT_EQ(host.Read(0x55, 0, 0, 1, out), 0) << "current address: after the last byte read";
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF}));
  ASSERT_EQ(host.Read(0x54, 2, 0x0000, 1, out), 0);
  EXPECT_EQ(out[0], 3) << "the lower half is another device";
}

// How the ISP boots from what the EEPROM holds.
TEST_F(QbiModuleTest, BootFollowsTheEepromAfterAResetOrARestart) {
  // A damaged header stops the boot after the ISP reset line is pulsed.
  ASSERT_EQ(host.Write(0x54, 2, 0x0015, {'X'}), 0);
  // Byte 9 set to 0 holds the ISP in reset, so tunnel reads of 0x3D fail until it is set back to
  // 1.
  ASSERT_EQ(host.SetByte(9, 0), 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(host.Read(0x3D, 2, 0x0000, 2, out), -EPIPE) << "held in reset";
  ASSERT_EQ(host.SetByte(9, 1), 0);
  // After release, 0x6002 reads 1 for kBootPolls reads and then 2, with 0x0006 at 0x0010, because
  // the 'X' at 0x15 broke the header's checksums.
  for (int poll = 0; poll < QbiIsp::kBootPolls; ++poll)
    EXPECT_EQ(host.Native(0x6002), 0x0001) << "loading";
  EXPECT_EQ(host.Native(0x6002), 0x0002);
  EXPECT_EQ(host.Native(0x0006), 0x0010);

  // Erased: no firmware answers.
  ASSERT_EQ(host.Write(0x54, 2, 0x0000, std::vector<uint8_t>(128, 0xFF)), 0);
  // Written before the restart so that the read afterwards shows the register file was reset.
  ASSERT_EQ(host.WriteNative(0x7000, 0x1234), 0);
  ASSERT_EQ(host.Write(0x3D, 2, 0xF05A, {0x00, 0x14}), 0);
  EXPECT_EQ(host.Native(0x7000), 0x0000) << "registers start again";
  // These reads only advance the boot, so their values are not checked.
  for (int poll = 0; poll < QbiIsp::kBootPolls; ++poll) host.Native(0x6002);
  EXPECT_EQ(host.Native(0x6002), 0xFFFF);
  EXPECT_EQ(host.Native(0x0006), 0xFFFF);
  EXPECT_EQ(host.Native(0x0000), 0x0265) << "the chip version is the silicon's";
}

// Two modules whose stores share a directory and a name act as two processes. The EEPROM file
// appears only on the first write, and then holds all 131072 bytes, the factory header included.
TEST(QbiModuleState, ProcessesShareRegistersAndTheEepromFile) {
  TempDir temp;
  ManualClock clock;
  // Each call makes a separate store over the same directory and name.
  auto store = [&] { return std::make_shared<DeviceStateStore>(temp.Path(), "qbi-module"); };
  QbiModule first(QbiSettings(), clock.Function(), store());
  QbiModule second(QbiSettings(), clock.Function(), store());
  QbiHost one(first);
  QbiHost two(second);
  const std::string eeprom = temp.Path() + "/qbi-module.eeprom";
  EXPECT_FALSE(std::filesystem::exists(eeprom)) << "the factory contents until written";

  ASSERT_EQ(one.WriteNative(0x7002, 0x2000), 0);
  EXPECT_EQ(two.Native(0x7002), 0x2000);
  ASSERT_EQ(one.Write(0x54, 2, 0x0100, {1, 2}), 0);
  ASSERT_TRUE(std::filesystem::exists(eeprom));
  EXPECT_EQ(std::filesystem::file_size(eeprom), 131072u);
  std::vector<uint8_t> out;
  ASSERT_EQ(two.Read(0x54, 2, 0x0100, 2, out), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));
  ASSERT_EQ(two.Read(0x54, 2, 0x0000, 1, out), 0);
  EXPECT_EQ(out[0], 3) << "the factory header went into the file";

  // The port master's state travels too: a GO started in one process
  // finishes in the other.
  BringUp(one);
  ASSERT_EQ(one.Write32(0xE008, 0x6C), 0);
  ASSERT_EQ(one.Write32(0xE004, 8), 0);
  ASSERT_EQ(one.Write32(0xE00C, 0x3000), 0);
  ASSERT_EQ(one.Write32(0xE000, 1), 0);
  // Reads of 0xE000 from either module advance the same GO, so its polls are counted once across
  // both.
  EXPECT_EQ(two.Read32(0xE000), 1u);
  EXPECT_EQ(one.Read32(0xE000), 1u);
  EXPECT_EQ(two.Read32(0xE000), 0u);
  EXPECT_EQ(one.Read32(0xE004), 0u);
}

}  // namespace
}  // namespace ox::virt
