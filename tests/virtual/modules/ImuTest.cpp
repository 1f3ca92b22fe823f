/*
 * Checks the inertial unit of a QBM QbsModule as a TunnelHost sees it, on two paths: a device at
 * 0x6A with one-byte registers, and a block at 0x48 with two-byte registers from 0x5000. A
 * ManualClock drives the module's time, so tests move clock.now to reach start-up and sampling.
 * 0x5000 holds the mode and gains a ready bit 200 ms after it is written. The block gives 32-bit
 * big-endian words for samples, temperature and time, plus a little-endian processing-unit record;
 * 0x5034 selects self-test shifts. Modules of another kind have no unit, a refused 0x6A, and an
 * all-zero block.
 */
#include "virtual/modules/Imu.h"

#include <gtest/gtest.h>

#include "virtual/modules/TunnelHost.h"

namespace ox::virt {
namespace {

using std::chrono::milliseconds;
using testing::ManualClock;
using testing::TunnelHost;

ModuleSettings Qbm() {
  ModuleSettings settings;
  settings.kind = ModuleKind::QBM;
  return settings;
}

// Decodes word `index` of a block read: the first two bytes must be zero, and the last two are a
// signed big-endian sample, so 00 00 F0 00 gives -4096.
int16_t Sample(const std::vector<uint8_t>& words, int index) {
  // 32-bit big-endian words whose low 16 bits hold the sample.
  EXPECT_EQ(words[4 * index] | words[4 * index + 1], 0);
  return static_cast<int16_t>(words[4 * index + 2] << 8 | words[4 * index + 3]);
}

class ImuTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the clock exists before the module takes its
  // function, and the module before the host.
  ManualClock clock;
  QbsModule module{Qbm(), clock.Function()};
  TunnelHost host{module};
};

TEST(ImuPresence, OnlyQbmModulesAnswerAt0x6A) {
  ManualClock clock;
  QbsModule qbm(Qbm(), clock.Function());
  std::vector<uint8_t> id;
  // One byte from register 0x0F; the unit answers 0x22.
  ASSERT_EQ(TunnelHost(qbm).Read(0x6A, 1, 0x0F, 1, id), 0);
  EXPECT_EQ(id, std::vector<uint8_t>{0x22});

  QbsModule qbs(ModuleSettings{}, clock.Function());
  EXPECT_EQ(TunnelHost(qbs).Read(0x6A, 1, 0x0F, 1, id), -EPIPE);
  EXPECT_EQ(qbs.InertialUnit(), nullptr);
  std::vector<uint8_t> block;
  // The block still answers, but it holds only zeros.
  ASSERT_EQ(TunnelHost(qbs).Read(0x48, 2, 0x5000, 64, block), 0) << "the block exists, empty";
  EXPECT_EQ(block, std::vector<uint8_t>(64, 0));
}

TEST_F(ImuTest, StartsInTheModeWrittenAndReportsReady) {
  EXPECT_EQ(host.ReadWord(0x5000), 0x0000);
  ASSERT_EQ(host.WriteWord(0x5000, 0x0008), 0);
  EXPECT_EQ(host.ReadWord(0x5000), 0x0008) << "starting";
  // 200 ms after the mode write, the 0x0800 bit joins the written mode 0x0008.
  clock.now = milliseconds(200);
  EXPECT_EQ(host.ReadWord(0x5000), 0x0808);
  ASSERT_EQ(host.WriteWord(0x5000, 0x0000), 0);
  EXPECT_EQ(host.ReadWord(0x5000), 0x0000);
}

TEST_F(ImuTest, SamplesFollowTheSelfTestSelection) {
  std::vector<uint8_t> acc;
  ASSERT_EQ(host.Read(0x48, 2, 0x5002, 12, acc), 0);
  EXPECT_EQ(acc, std::vector<uint8_t>(12, 0)) << "stopped";

  ASSERT_EQ(host.WriteWord(0x5000, 0x0001), 0);
  clock.now = milliseconds(1200);
  // Twelve bytes are three 4-byte words, X, Y and Z; Z is index 2.
  ASSERT_EQ(host.Read(0x48, 2, 0x5002, 12, acc), 0);
  const int16_t z = Sample(acc, 2);
  // 1 g / 0.244 mg per step ≈ 4098.
  EXPECT_NEAR(z, 4098, 12) << "1 g at 0.244 mg per step";

  struct Case {
    uint8_t selection;
    int accShift;
    int gyrShift;
  };
  // Accelerometer cases shift by ±1639 and gyroscope cases by ±2857; 0x00 shifts nothing.
  for (const Case& c : {Case{0x01, 1639, 0}, Case{0x02, -1639, 0}, Case{0x04, 0, 2857},
                        Case{0x0C, 0, -2857}, Case{0x00, 0, 0}}) {
    ASSERT_EQ(host.WriteWord(0x5034, c.selection), 0);
    std::vector<uint8_t> a, g, normalA, normalG;
    ASSERT_EQ(host.Read(0x48, 2, 0x5002, 12, a), 0);
    ASSERT_EQ(host.Read(0x48, 2, 0x500E, 12, g), 0);
    // Clearing the selection directly, with the clock unchanged, gives the unshifted samples of
    // the same instant, so each difference is the shift alone.
    module.InertialUnit()->SetSelfTest(0);
    ASSERT_EQ(host.Read(0x48, 2, 0x5002, 12, normalA), 0);
    ASSERT_EQ(host.Read(0x48, 2, 0x500E, 12, normalG), 0);
    for (int axis = 0; axis < 3; ++axis) {
      // The same shift is expected on all three axes.
      EXPECT_EQ(Sample(a, axis) - Sample(normalA, axis), c.accShift) << int{c.selection};
      EXPECT_EQ(Sample(g, axis) - Sample(normalG, axis), c.gyrShift) << int{c.selection};
    }
  }
}

TEST_F(ImuTest, TemperatureSensorTimeAndProcessingUnit) {
  ASSERT_EQ(host.WriteWord(0x5000, 0x0001), 0);
  clock.now = milliseconds(1200);
  std::vector<uint8_t> temperature, time, unit;
  ASSERT_EQ(host.Read(0x48, 2, 0x501A, 4, temperature), 0);
  // Steps of 1/256 degree around 25, so about 30.5 degrees.
  EXPECT_NEAR(Sample(temperature, 0) / 256.0 + 25, 30.5, 0.3);
  ASSERT_EQ(host.Read(0x48, 2, 0x501E, 4, time), 0);
  // The time word is big-endian: 1200 ms / 25 µs = 48000.
  EXPECT_EQ(time[0] << 24 | time[1] << 16 | time[2] << 8 | time[3], 48000) << "25 us ticks";
  // Unlike the sample words, this 28-byte record is little-endian: a 16-bit count at 0, and Z in
  // mg as a 32-bit value at 12.
  ASSERT_EQ(host.Read(0x48, 2, 0x5036, 28, unit), 0);
  // At 1200 ms, less the 200 ms start-up seen in the mode test, one second remains, which is 104
  // samples at 104 Hz.
  EXPECT_EQ(unit[0] | unit[1] << 8, 104) << "one second of samples at 104 Hz";
  EXPECT_NEAR(static_cast<int32_t>(unit[12] | unit[13] << 8 | unit[14] << 16 | unit[15] << 24),
              1000, 5)
      << "Z in mg";
}

TEST_F(ImuTest, OwnRegistersMirrorTheSamples) {
  ASSERT_EQ(host.WriteWord(0x5000, 0x0001), 0);
  clock.now = milliseconds(700);
  std::vector<uint8_t> acc, own;
  ASSERT_EQ(host.Read(0x48, 2, 0x5002, 12, acc), 0);
  ASSERT_EQ(host.Read(0x6A, 1, 0x28, 6, own), 0);
  for (int axis = 0; axis < 3; ++axis) {
    // The unit's own registers are 16-bit little-endian and hold the same values as the block's
    // big-endian words.
    EXPECT_EQ(static_cast<int16_t>(own[2 * axis] | own[2 * axis + 1] << 8), Sample(acc, axis));
  }
  std::vector<uint8_t> outside;
  // 0x80 is beyond the unit's registers and is refused like an absent device.
  EXPECT_EQ(host.Read(0x6A, 1, 0x80, 1, outside), -EPIPE);
}

}  // namespace
}  // namespace ox::virt
