/*
 * Tests the module controller's register map through a TunnelHost at bus address 0x48. A
 * ManualClock supplies virtual time, so timestamps, frame counts and the sensor check advance only
 * when a test sets clock.now. Each test gets a fresh QbsModule built from Settings(). Registers
 * are read and written over the tunnel, and the results are checked either through the tunnel or
 * directly on the ModuleMcu with Peek, Word, Profile, IspRegister and SensorRegisters.
 */
#include "virtual/modules/ModuleMcu.h"

#include <gtest/gtest.h>

#include <numeric>

#include "virtual/modules/TunnelHost.h"

namespace ox::virt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::ManualClock;
using testing::TunnelHost;

class ModuleMcuTest : public ::testing::Test {
 protected:
  static ModuleSettings Settings() {
    ModuleSettings settings;
    settings.moduleFirmware = {24, 7, 1, 1};
    settings.mcuKind = 1;
    settings.boardId = 0x05;
    return settings;
  }
  // Members initialize in declaration order, so the clock must precede the module that keeps its
  // function, and the module must precede the host and the controller reference built from it.
  ManualClock clock;
  QbsModule module{Settings(), clock.Function()};
  TunnelHost host{module};
  ModuleMcu& controller = module.Controller();
};

TEST_F(ModuleMcuTest, InfoBlockDescribesTheModule) {
  std::vector<uint8_t> out;
  // Two-byte register address; the four bytes at 0x3000 are the firmware version from Settings()
  // in order.
  ASSERT_EQ(host.Read(0x48, 2, 0x3000, 4, out), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{24, 7, 1, 1}));
  EXPECT_EQ(host.ReadWord(0x3008), 0x0A56) << "sensor chip id";
  EXPECT_EQ(host.ReadWord(0x300A), 0x0412) << "sensor customer id";
  EXPECT_EQ(host.ReadWord(0x3020), 0x0501) << "board id, NXP microcontroller";
}

TEST_F(ModuleMcuTest, ReadOnlyRegistersIgnoreWritesAndUnmappedOnesAreRefused) {
  ASSERT_EQ(host.WriteWord(0x3000, 0x0000), 0);
  // 0x1807 is firmware bytes 24 and 7 read big-endian: the bus accepted the write but the register
  // kept its value.
  EXPECT_EQ(host.ReadWord(0x3000), 0x1807);
  ASSERT_EQ(host.WriteWord(0x3176, 0x0000), 0);
  EXPECT_EQ(host.ReadWord(0x3176), 0x0100) << "work mode is the module's";
  // A one-byte write into the flash window succeeds on the bus, yet Peek still shows the header's
  // first byte as 3.
  ASSERT_EQ(host.Write(0x48, 2, 0x4000, {0x09}), 0);
  EXPECT_EQ(controller.Peek(0x4000, 1)[0], 3) << "flash is not written through registers";

  // Address 0x318E plus four data bytes would cover 0x318E to 0x3191, so the whole transfer is
  // refused rather than truncated.
  std::vector<I2cMessage> straddling{{false, {0x31, 0x8E, 1, 2, 3, 4}}};
  EXPECT_FALSE(controller.Transfer(straddling)) << "runs past 0x318F";
  // One address byte leaves the register address incomplete, so the read that follows has no
  // start.
  std::vector<I2cMessage> halfAddress{{false, {0x31}}, {true, {0}}};
  EXPECT_FALSE(controller.Transfer(halfAddress));
  // PowerUp forgets the last position, so a read that sends no address has nothing to continue
  // from.
  controller.PowerUp();
  std::vector<I2cMessage> noAddressYet{{true, {0, 0}}};
  EXPECT_FALSE(controller.Transfer(noAddressYet)) << "no register address since power-up";
}

TEST_F(ModuleMcuTest, RefusedTransferCommitsNothing) {
  // The first message is fine, the second runs off the map: neither lands.
  std::vector<I2cMessage> messages{{false, {0x31, 0x3E, 0x18, 0x00}}, {false, {0x60, 0x00, 1, 2}}};
  EXPECT_FALSE(controller.Transfer(messages));
  // 0x1000 is the factory brightness, so the first message's 0x1800 was never applied.
  EXPECT_EQ(controller.Word(0x313E), 0x1000);
}

TEST_F(ModuleMcuTest, ReadWithoutAddressContinuesWhereTheLastAccessEnded) {
  std::vector<uint8_t> out;
  ASSERT_EQ(host.Read(0x48, 2, 0x3000, 2, out), 0);
  // Zero address bytes: the read starts at 0x3002, right after the two bytes read above.
  ASSERT_EQ(host.Read(0x48, 0, 0, 2, out), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 1})) << "0x3002: revision and build";
}

TEST_F(ModuleMcuTest, TimestampCountsVirtualTimeAndResets) {
  clock.now = milliseconds(2500);
  std::vector<uint8_t> out;
  ASSERT_EQ(host.Read(0x48, 2, 0x3186, 8, out), 0);
  // Eight big-endian bytes: whole seconds in the first four, then a 32-bit fraction; 2.5 s gives 2
  // and 0x80000000.
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 2, 0x80, 0, 0, 0}));

  clock.now = seconds(3);
  // Bit 0x0100 of 0x3184 restarts the timestamp at the current 3 s.
  ASSERT_EQ(host.WriteWord(0x3184, 0x0100), 0);
  EXPECT_EQ(host.ReadWord(0x3184), 0x0000) << "the reset bit clears itself";
  clock.now = milliseconds(3250);
  ASSERT_EQ(host.Read(0x48, 2, 0x3186, 8, out), 0);
  // 3.25 s minus the 3 s reset leaves 0 seconds and the fraction 0x40000000, a quarter.
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0x40, 0, 0, 0}));
}

TEST_F(ModuleMcuTest, FrameCounterFollowsFrameRateWorkModeAndReset) {
  clock.now = seconds(1);
  // The frame count is kept in the high byte: 30 frames after 1 s.
  EXPECT_EQ(host.ReadWord(0x318E), 30 << 8);
  clock.now = seconds(10);
  // 300 frames after 10 s wrap to 300 - 256 = 44.
  EXPECT_EQ(host.ReadWord(0x318E) >> 8, 300 % 256) << "8-bit counter wraps";
  // Bit 0x0200 clears only the frame counter, leaving the timestamp running.
  ASSERT_EQ(host.WriteWord(0x3184, 0x0200), 0);
  EXPECT_EQ(host.ReadWord(0x318E), 0);
  ASSERT_EQ(host.WriteWord(0x310A, 60), 0);
  clock.now = milliseconds(10500);
  // At 60 frames per second, 0.5 s after the reset gives 60 × 0.5 = 30.
  EXPECT_EQ(host.ReadWord(0x318E) >> 8, 30);

  // Standby clears the work mode in 0x3176 and freezes both counters.
  controller.SetActive(false);
  EXPECT_EQ(host.ReadWord(0x3176), 0x0000);
  clock.now = seconds(20);
  EXPECT_EQ(host.ReadWord(0x318E) >> 8, 30) << "no frames in standby";
  ASSERT_EQ(host.WriteWord(0x3184, 0x0300), 0);
  EXPECT_EQ(host.ReadWord(0x318E) >> 8, 30) << "standby ignores the reset bits";
  // The timestamp was never reset in this test, so 0x3188, the low word of the seconds, shows all
  // 20.
  EXPECT_EQ(host.ReadWord(0x3188), 20) << "timestamp not reset either";
}

TEST_F(ModuleMcuTest, SensorCheckRunsThenReportsItsStatus) {
  // Writing 1 starts the check; 0x3006 reads 0x0101 until enough virtual time has passed.
  ASSERT_EQ(host.WriteWord(0x3006, 0x0001), 0);
  EXPECT_EQ(host.ReadWord(0x3006), 0x0101) << "running";
  clock.now = milliseconds(300);
  EXPECT_EQ(host.ReadWord(0x3006), 0x0000);

  // A second module on the same clock reports its configured productCheckStatus once its check is
  // over.
  ModuleSettings failing = Settings();
  failing.productCheckStatus = 0x8001;
  QbsModule broken(failing, clock.Function());
  TunnelHost brokenHost(broken);
  ASSERT_EQ(brokenHost.WriteWord(0x3006, 0x0001), 0);
  clock.now = seconds(5);
  EXPECT_EQ(brokenHost.ReadWord(0x3006), 0x8001);
}

TEST_F(ModuleMcuTest, CurrentExposureAndGainFollowTheExposureMode) {
  EXPECT_EQ(host.ReadWord(0x3116), 0x000C) << "automatic at power-up";
  // A 32-bit exposure split over two words, high word at 0x312A.
  EXPECT_EQ(host.ReadWord(0x312A) << 16 | host.ReadWord(0x312C), 20000);
  // Mode 0 makes the exposure written to 0x3118 and the gain written to 0x3124 the current values.
  ASSERT_EQ(host.WriteWord(0x3116, 0x0000), 0);
  ASSERT_EQ(host.Write(0x48, 2, 0x3118, {0x00, 0x01, 0x86, 0xA0}), 0);  // 100000 us
  ASSERT_EQ(host.WriteWord(0x3124, 0x0007), 0);
  EXPECT_EQ(host.ReadWord(0x312A) << 16 | host.ReadWord(0x312C), 100000);
  EXPECT_EQ(host.ReadWord(0x312E), 7);
}

TEST_F(ModuleMcuTest, Ap1302RegistersBehindFourByteAddresses) {
  EXPECT_EQ(host.ReadIsp(0x0000), 0x0265) << "chip id";
  EXPECT_EQ(host.ReadIsp(0x52DE), 0x0001) << "eHDR off";
  EXPECT_EQ(host.ReadIsp(0x71EA), 0x0021);
  ASSERT_EQ(host.WriteIsp(0x71EE, 0x7FFF), 0);
  EXPECT_EQ(controller.IspRegister(0x71EE), 0x7FFF);

  std::vector<uint8_t> out;
  EXPECT_EQ(host.Read(0x48, 4, 0xF0010000, 2, out), -EPIPE) << "only 0xF000nnnn exists";
  // A single data byte is refused because ISP registers are written only as whole 16-bit words.
  EXPECT_EQ(host.Write(0x48, 4, 0xF00071EE, {0x12}), -EPIPE) << "half a word";
}

TEST_F(ModuleMcuTest, SensorBehindTheIspAnswersThroughTheTransferEngine) {
  // Read transfer of the sensor's chip id from SID 0x20 into 0x60A4.
  for (auto [reg, value] : {std::pair<uint16_t, uint16_t>{0x60A8, 0},
                            {0x60AA, 2},
                            {0x60A0, 0x0320},
                            {0x60A2, 0x3000},
                            {0x60A4, 0},
                            {0x60A6, 0x60A4},
                            {0x60AC, 0x6032}}) {
    // 0x60AC is written last because it starts the engine; the low byte 0x20 of 0x60A0 selects the
    // SID.
    ASSERT_EQ(host.WriteIsp(reg, value), 0);
  }
  // The engine is busy for a few polls; the value lands when it is done.
  for (int poll = 0; poll < Ap1302::kTransferPolls; ++poll) {
    EXPECT_EQ(host.ReadIsp(0x60A4), 0) << "not read yet";
    EXPECT_NE(host.ReadIsp(0x60AC) & 0x7, 0) << "busy at poll " << poll;
  }
  EXPECT_EQ(host.ReadIsp(0x60AC) & 0x7, 0) << "idle";
  // The same chip id that 0x3008 reports.
  EXPECT_EQ(host.ReadIsp(0x60A4), 0x0A56);

  // A write transfer lands in the sensor.
  for (auto [reg, value] : {std::pair<uint16_t, uint16_t>{0x60A8, 0},
                            {0x60AA, 2},
                            {0x60A0, 0},
                            {0x60A2, 0x4000},
                            {0x60A4, 0xF320},
                            {0x60A6, 0x3040},
                            {0x60AC, 0x0301}}) {
    ASSERT_EQ(host.WriteIsp(reg, value), 0);
  }
  // The run keeps its original target, so 0x3040 gets the value and 0x3042 never appears.
  ASSERT_EQ(host.WriteIsp(0x60A6, 0x3042), 0);  // ignored while the engine runs
  // Polls at most ten times until the busy bits clear.
  for (int poll = 0; poll < 10 && (host.ReadIsp(0x60AC) & 0x7); ++poll) {
  }
  EXPECT_EQ(controller.SensorRegisters().at(0x3040), 0x4000);
  EXPECT_EQ(controller.SensorRegisters().count(0x3042), 0u);

  // Nobody at SID 0x6C: done, with the no-answer flag and no data.
  ASSERT_EQ(host.WriteIsp(0x60A0, 0x036C), 0);
  ASSERT_EQ(host.WriteIsp(0x60A4, 0), 0);
  ASSERT_EQ(host.WriteIsp(0x60AC, 0x6032), 0);
  for (int poll = 0; poll < 10 && (host.ReadIsp(0x60AC) & 0x7); ++poll) {
  }
  // The busy bits are clear and bit 0x0008 flags the missing answer; 0x60A4 keeps the 0 written
  // before the start.
  EXPECT_EQ(host.ReadIsp(0x60AC), 0x0008);
  EXPECT_EQ(host.ReadIsp(0x60A4), 0);

  controller.SetIspTransferStuck(true);
  ASSERT_EQ(host.WriteIsp(0x60AC, 0x6032), 0);
  EXPECT_EQ(host.ReadIsp(0x60AC) & 0x7, 1) << "stays busy";
}

TEST_F(ModuleMcuTest, HeaderBlockHoldsTheBootDataHeader) {
  std::vector<uint8_t> header;
  ASSERT_EQ(host.Read(0x48, 2, 0x4000, 125, header), 0);
  EXPECT_EQ(header[0], 3);
  // A little-endian word at bytes 101 and 102 equal to the sum of bytes 0 to 100 modulo 65535.
  const uint16_t fix = header[101] | header[102] << 8;
  EXPECT_EQ(fix, std::accumulate(header.begin(), header.begin() + 101, 0u) % 65535);
  EXPECT_EQ(std::string(header.begin() + 21, header.begin() + 31), "QBS-AR0234");
  // 0x407D is 0x4000 + 125, the first byte after the header.
  EXPECT_EQ(controller.Peek(0x407D, 1)[0], 0xFF) << "erased flash after the header";
}

TEST_F(ModuleMcuTest, StoredProfileIsAppliedAtPowerUp) {
  ProfileRecord factory = controller.Profile();
  // Byte 0 is the profile flag: 0 here, 1 after a save, 2 after a reset.
  EXPECT_EQ(factory[0], 0);
  EXPECT_EQ(factory[33] | factory[34] << 8, 0x1000) << "brightness word, little-endian";
  EXPECT_EQ(factory[64] | factory[65] << 8, 0x0C00) << "eHDR ratio minimum";

  // Both a controller register and an ISP register are changed before the save, so the saved
  // record must cover both.
  ASSERT_EQ(host.WriteWord(0x313E, 0x1800), 0);
  ASSERT_EQ(host.WriteIsp(0x71EC, 0x1000), 0);
  controller.SetProfileFlag(1);  // save
  ProfileRecord saved = controller.Profile();
  EXPECT_EQ(saved[0], 1);
  EXPECT_EQ(saved[33] | saved[34] << 8, 0x1800);
  // Bytes 78 and 79 hold the plain sum of bytes 0 to 77.
  EXPECT_EQ(saved[78] | saved[79] << 8, std::accumulate(saved.begin(), saved.begin() + 78, 0));
  EXPECT_EQ(host.ReadWord(0x3178) >> 8, 1) << "flag mirrored in 0x3178";

  controller.PowerUp();
  EXPECT_EQ(host.ReadWord(0x313E), 0x1800);
  EXPECT_EQ(host.ReadIsp(0x71EC), 0x1000);

  // The high byte of 0x3178 is the profile flag; 2 restores factory values, which take effect at
  // the next PowerUp.
  ASSERT_EQ(host.WriteWord(0x3178, 0x0200), 0);  // reset, the MIPI way
  ProfileRecord reset = controller.Profile();
  EXPECT_EQ(reset[0], 2);
  EXPECT_EQ(reset[33] | reset[34] << 8, 0x1000);
  controller.PowerUp();
  EXPECT_EQ(host.ReadWord(0x313E), 0x1000);
}

TEST_F(ModuleMcuTest, CalibrationBlockHoldsTheLensIntrinsics) {
  std::vector<uint8_t> out;
  // Big-endian words: 0x0780 = 1920 and 0x04B0 = 1200.
  ASSERT_EQ(host.Read(0x48, 2, 0x4800, 8, out), 0);
  // 1920 x 1200, then focal length x = 1402.5f = 0x44AF5000.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x07, 0x80, 0x04, 0xB0, 0x44, 0xAF, 0x50, 0x00}));
}

}  // namespace
}  // namespace ox::virt
