// eHDR settings, the IMU, the exposure-mode gates and the restoring of the
// defaults on the QBS and QBM cameras, checked on the simulated module.
#include <cerrno>
#include <cmath>

#include "camera/module/ImuSamples.h"
#include "e2e/MakerBoard.h"

namespace {

using maker_test::kQbm;
using maker_test::kQbs;
using maker_test::MakerBoard;
using maker_test::RegisterWrite;

// Adds nothing to MakerBoard; every test below works through its Open, Module, log, Forget and
// Writes helpers as they stand.
class QbmTest : public MakerBoard {};

// Each case sets one eHDR property, checks the raw word the controller holds, then reads the
// property back. The getter must return the same number and report it as not automatic. Ratio
// minimum 12 lands as 0x0C00, that is 12 << 8. Values whose scaled word would reach 0x8000 stop at
// 0x7FFF, yet read back as 128 and 80.
TEST_F(QbmTest, EHDRSettingsReachTheAP1302) {
  auto camera = Open(kQbm);
  auto& controller = Module(kQbm).Controller();
  struct Case {
    OX_ISP_IMAGE_PROPERTIES property;
    int value;
    uint16_t reg;
    uint16_t word;
  };
  const Case cases[] = {
      {OX_ISP_EHDR_MODE, 1, 0x52DE, 0x7FFF},        {OX_ISP_EHDR_MODE, 0, 0x52DE, 0x0001},
      {OX_ISP_EHDR_RATIO_MAX, 128, 0x71EE, 0x7FFF},  // 0x8000 would be negative
      {OX_ISP_EHDR_RATIO_MIN, 12, 0x71EC, 0x0C00},  {OX_ISP_EHDR_ATM_MAX, 80, 0x5342, 0x7FFF},
      {OX_ISP_EHDR_ATM_WEIGHT, 25, 0x532E, 0x1000},  // 1.0, scaled by 25
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, c.value), 0) << c.property;
    EXPECT_EQ(controller.IspRegister(c.reg), c.word) << c.property;
    int value = 0;
    // automatic starts at 1, so the getter has to clear it for the not-automatic check to pass.
    int automatic = 1;
    EXPECT_EQ(OxGetISPImageProcessing(camera, c.property, value, automatic), 0);
    EXPECT_EQ(value, c.value) << c.property;
    EXPECT_EQ(automatic, 0);
  }
}

// 0x71EA holds both exposure numbers: the maximum in bits 3 to 5 and the minimum in bits 0 to 2,
// and the bits above are left as they were. Starting from 0xFFC0 | 4 << 3 | 1 (0xFFE1), maximum 3
// gives 0xFFD9, and minimum 2 then gives 0xFFDA.
TEST_F(QbmTest, ExposureNumbersShareOneRegister) {
  auto camera = Open(kQbm);
  auto& controller = Module(kQbm).Controller();
  // The raw write seeds known neighbouring bits, so the test can see that each setter changes only
  // its own field.
  ASSERT_EQ(OxAP1302I2CWrite(camera, 0x71EA, 0xFFC0 | 4 << 3 | 1), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_EXPOSURE_MAX_NUMBER, 3), 0);
  EXPECT_EQ(controller.IspRegister(0x71EA), 0xFFC0 | 3 << 3 | 1);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, 2), 0);
  EXPECT_EQ(controller.IspRegister(0x71EA), 0xFFC0 | 3 << 3 | 2);

  // Each setter checks the other number before it writes: minimum 4 is checked against maximum 3,
  // and maximum 1 against minimum 2. Both refusals leave the word at 0xFFDA.
  EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, 4), -1);
  EXPECT_TRUE(log.Contains(
      "] eHDR Exposure Min Number can't set value 4 upper than eHDR Exposure Max Number value 3"));
  EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_EXPOSURE_MAX_NUMBER, 1), -1);
  EXPECT_TRUE(log.Contains(
      "] eHDR Exposure Max Number can't set value 1 lower than eHDR Exposure Min Number value 2"));
  EXPECT_EQ(controller.IspRegister(0x71EA), 0xFFC0 | 3 << 3 | 2);
}

// The four setters first place known values on both sides of each cross-check: ratio 12 to 16, and
// ATM weight 50 against ATM maximum 20. The messages show the ATM numbers divided for display, the
// weight by 25 and the maximum by 10, so 75 prints as 3 and 15 as 1.5. The range messages bound
// the ratio to 1–128 and the weight to 0–4.
TEST_F(QbmTest, EHDRCrossChecksRefuseAndLeaveTheRegisters) {
  auto camera = Open(kQbm);
  auto& module = Module(kQbm);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_RATIO_MIN, 12), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_RATIO_MAX, 16), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_ATM_MAX, 20), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_ATM_WEIGHT, 50), 0);
  struct Case {
    OX_ISP_IMAGE_PROPERTIES property;
    int value;
    const char* message;
  };
  const Case cases[] = {
      {OX_ISP_EHDR_RATIO_MIN, 20, "] eHDR Ratio Min (20) cannot exceed eHDR Ratio Max (16)"},
      {OX_ISP_EHDR_RATIO_MAX, 11, "] eHDR Ratio Max (11) cannot be less than eHDR Ratio Min (12)"},
      {OX_ISP_EHDR_ATM_WEIGHT, 75, "]eHDR ATM Weight (3) cannot exceed eHDR ATM Max (2)"},
      {OX_ISP_EHDR_ATM_MAX, 15, "] eHDR ATM Max (1.5) cannot be less than eHDR ATM Weight (2)"},
      {OX_ISP_EHDR_RATIO_MIN, 129, "eHDR Ratio Min out of range: 129 (valid range: 1 ~ 128)"},
      {OX_ISP_EHDR_ATM_WEIGHT, 101, "eHDR ATM Weight out of range: 4.04 (valid range: 0 ~ 4)"},
      {OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, 0, "eHDR Exposure Min Number out of range"},
      {OX_ISP_EHDR_MODE, 2, "eHDR Mode out of range"},
  };
  for (const auto& c : cases) {
    // Forget comes before each case so that the empty write list belongs to this refused call
    // alone: a refusal is checked and logged before any register is touched.
    Forget(module);
    EXPECT_EQ(OxSetISPImageProcessing(camera, c.property, c.value), -1) << c.message;
    EXPECT_TRUE(log.Contains(c.message)) << c.message << "\n" << log.Text();
    EXPECT_TRUE(Writes(module).empty()) << c.message;
  }
}

// A mode word that is neither of the two the setter writes (0x7FFF, 0x0001) makes the getter fail,
// and the caller's value stays at 7.
TEST_F(QbmTest, UnknownEHDRModeWordIsAnError) {
  auto camera = Open(kQbm);
  ASSERT_EQ(OxAP1302I2CWrite(camera, 0x52DE, 0x1234), 0);
  int value = 7;
  int automatic = 0;
  EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EHDR_MODE, value, automatic), -1);
  EXPECT_TRUE(log.Contains("] Invalid eHDR mode value: 0x1234"));
  EXPECT_EQ(value, 7);
}

// On the QBS every eHDR property is refused both ways, with the same "not supported" line for the
// setter and the getter. The empty bridge log shows that the refusal comes before any tunnel
// request.
TEST_F(QbmTest, CameraWithoutEHDRRefusesEveryEHDRAccessor) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  const std::pair<OX_ISP_IMAGE_PROPERTIES, const char*> cases[] = {
      {OX_ISP_EHDR_MODE, "eHDR Mode"},
      {OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, "eHDR Min Number"},
      {OX_ISP_EHDR_EXPOSURE_MAX_NUMBER, "eHDR Max Number"},
      {OX_ISP_EHDR_RATIO_MIN, "eHDR Ratio Min"},
      {OX_ISP_EHDR_RATIO_MAX, "eHDR Ratio Max"},
      {OX_ISP_EHDR_ATM_WEIGHT, "eHDR ATM Weight"},
      {OX_ISP_EHDR_ATM_MAX, "eHDR ATM Max"},
  };
  for (const auto& [property, name] : cases) {
    const std::string message = std::string("] ") + name + " is not supported on this device.";
    Forget(module);
    int value = 0;
    int automatic = 0;
    EXPECT_EQ(OxSetISPImageProcessing(camera, property, 1), -1);
    EXPECT_TRUE(log.Contains(message)) << message;
    // Clearing between the two calls makes the getter prove that it logs the line itself, rather
    // than letting the setter's line be found.
    log.Clear();
    EXPECT_EQ(OxGetISPImageProcessing(camera, property, value, automatic), -1);
    EXPECT_TRUE(log.Contains(message)) << message;
    EXPECT_TRUE(module.Bridge().Log().empty());
  }
}

// The refusal depends on firmware versions alone, so it happens before any write. On the QBS the
// same request reaches 0x3116 as 0x0009.
TEST_F(QbmTest, AutomaticGainNeedsRecentFirmware) {
  // The QBM bridge (23.11.02.00) predates automatic gain.
  auto qbm = Open(kQbm);
  auto& module = Module(kQbm);
  Forget(module);
  EXPECT_EQ(OxSetISPImageProcessing(qbm, OX_ISP_EXPOSURE_MODE, 2), -1);
  EXPECT_TRUE(log.Contains("] UVC version not support AE mode AUTO_GAIN"));
  EXPECT_TRUE(Writes(module).empty());

  // The QBS bridge (24.07.03.01) and module firmware (24.07.01.01) both know it.
  auto qbs = Open(kQbs);
  log.Clear();
  EXPECT_EQ(OxSetISPImageProcessing(qbs, OX_ISP_EXPOSURE_MODE, 2), 0);
  EXPECT_EQ(Module(kQbs).Controller().Word(0x3116), 0x0009);
}

// The controller registers, in order, that restoring the defaults writes.
std::vector<uint16_t> Registers(const std::vector<RegisterWrite>& writes) {
  std::vector<uint16_t> registers;
  // Keeps only the register of each write, so two walks can be compared by address order while
  // their values are checked elsewhere.
  for (const auto& write : writes) registers.push_back(write.reg);
  return registers;
}

// The QBS walk writes exactly the 24 common registers. The QBM walk writes seven eHDR words first
// and then the same 24, 31 in all. Within the eHDR part, the four scaled values come first, then
// two writes of 0x71EA for the exposure numbers, and last the mode word 0x0001, which is mode 0.
TEST_F(QbmTest, DefaultsAreRestoredInOrder) {
  // Trigger mode is not restored on USB cameras; eHDR only where the
  // sensor has it (the QBM's AR0821, not the QBS's AR0234).
  const std::vector<uint16_t> common = {0x3162, 0x3164, 0x3150, 0x3170, 0x316E, 0x3168,
                                        0x3180, 0x317C, 0x3156, 0x315C, 0x314A, 0x3144,
                                        0x313E, 0x3130, 0x3138, 0x3136, 0x3124, 0x3110,
                                        0x3112, 0x310C, 0x310E, 0x3118, 0x311A, 0x3116};
  auto qbs = Open(kQbs);
  auto& qbsModule = Module(kQbs);
  Forget(qbsModule);
  EXPECT_EQ(OxSetISPImageProcessingDefault(qbs), 0);
  EXPECT_EQ(Registers(Writes(qbsModule)), common);

  auto qbm = Open(kQbm);
  auto& qbmModule = Module(kQbm);
  Forget(qbmModule);
  EXPECT_EQ(OxSetISPImageProcessingDefault(qbm), 0);
  const auto writes = Writes(qbmModule);
  const std::vector<RegisterWrite> eHDR = {{true, 0x5342, 0x5000},
                                           {true, 0x532E, 0x1000},
                                           {true, 0x71EE, 0x1800},
                                           {true, 0x71EC, 0x0C00}};
  // The size check guards the slice of the first four writes.
  ASSERT_GT(writes.size(), eHDR.size());
  EXPECT_EQ(std::vector<RegisterWrite>(writes.begin(), writes.begin() + 4), eHDR);
  // The exposure numbers (read-modify-write of 0x71EA) and the mode follow.
  EXPECT_EQ(writes[4].reg, 0x71EA);
  EXPECT_EQ(writes[5].reg, 0x71EA);
  EXPECT_EQ(writes[6], (RegisterWrite{true, 0x52DE, 0x0001}));
  EXPECT_EQ(Registers({writes.begin() + 7, writes.end()}), common);
  // The low six bits after the walk are 4 << 3 | 1, that is 33: default maximum 4 and minimum 1.
  EXPECT_EQ(Module(kQbm).Controller().IspRegister(0x71EA) & 0x3F, 4 << 3 | 1);
}

// The ratio maximum's default (24) comes before the minimum's (12): with
// the minimum above 24 the maximum is first refused, then written once the
// minimum has its default.
TEST_F(QbmTest, EHDRPairDefaultsLandWhateverTheCurrentValues) {
  auto camera = Open(kQbm);
  auto& controller = Module(kQbm).Controller();
  // The maximum is raised first because the minimum of 30 has to stay at or below it to be
  // accepted.
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_RATIO_MAX, 40), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_RATIO_MIN, 30), 0);
  log.Clear();
  EXPECT_EQ(OxSetISPImageProcessingDefault(camera), 0);
  EXPECT_EQ(controller.IspRegister(0x71EE), 0x1800);  // 24
  EXPECT_EQ(controller.IspRegister(0x71EC), 0x0C00);  // 12
  // A refusal that the walk's later retry resolves is not reported as a failed walk.
  EXPECT_FALSE(log.Contains("SetISPImageProcessingDefault failed")) << log.Text();
}

// A default the module does not take fails the walk, which still writes
// every other default and names the one that is missing.
TEST_F(QbmTest, DefaultThatCannotBeWrittenFailsTheWalk) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  // The first write of the walk (the flip) is not acknowledged.
  module.Bus().Faults().Arm(1, EREMOTEIO);
  Forget(module);
  // The call returns -1, yet the walk does not stop: the last recorded write is still 0x3116, the
  // final register of the common list.
  EXPECT_EQ(OxSetISPImageProcessingDefault(camera), -1);
  EXPECT_TRUE(log.Contains("[error] SetISPImageProcessingDefault failed: PropID: 15\n"))
      << log.Text();
  EXPECT_EQ(Writes(module).back(), (RegisterWrite{false, 0x3116, 0x000C}));
}

TEST_F(QbmTest, DefaultValuesLandInTheRegisters) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  // The exposure limit defaults depend on stream size and format, so the format is fixed before
  // the walk.
  StreamFormat(kQbs, 1920, 1080, V4L2_PIX_FMT_UYVY);
  // Gamma, brightness and exposure mode are moved off their defaults first, so each value checked
  // afterwards is one that the walk wrote.
  for (const auto& [property, value] :
       {std::pair{OX_ISP_GAMMA, 40}, {OX_ISP_BRIGHTNESS, 5}, {OX_ISP_EXPOSURE_MODE, 0}}) {
    ASSERT_EQ(OxSetISPImageProcessing(camera, property, value), 0);
  }
  ASSERT_EQ(OxSetISPImageProcessingDefault(camera), 0);
  auto& controller = module.Controller();
  EXPECT_EQ(controller.Word(0x3150), 0x2333);  // gamma 2.2
  EXPECT_EQ(controller.Word(0x313E), 0x1000);  // brightness 0
  EXPECT_EQ(controller.Word(0x3116), 0x000C);  // automatic exposure
  EXPECT_EQ(controller.Word(0x3180), 233);     // JPEG quality
  // The exposure limits of OxExposure.yaml for 1920x1080 UYVY.
  EXPECT_EQ(controller.Word(0x310E), 20);
  EXPECT_EQ(controller.Word(0x3112), 33333);
}

// Poke puts flip 2 in 0x3162. After a close and reopen, the range call reports 2 as the default,
// and the walk writes that value back first rather than a fixed one.
TEST_F(QbmTest, FlipReadAtOpenIsTheDefault) {
  auto camera = Open(kQbs);
  Poke(camera, 0x3162, 2);
  ASSERT_EQ(OxClose(camera), 0);
  ASSERT_EQ(OxOpen(camera), 0);
  int min = 0, max = 0, step = 0, def = 0;
  EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_FLIP, min, max, step, def), 0);
  EXPECT_EQ(def, 2);
  auto& module = Module(kQbs);
  Forget(module);
  ASSERT_EQ(OxSetISPImageProcessingDefault(camera), 0);
  EXPECT_EQ(Writes(module)[0], (RegisterWrite{false, 0x3162, 2}));
}

// --- IMU -------------------------------------------------------------------------

class QbmImuTest : public MakerBoard {
 protected:
  // The bytes the controller answered to the last read of `reg`.
  static std::vector<uint8_t> LastAnswer(ox::virt::QbsModule& module, uint16_t reg) {
    std::vector<uint8_t> answer;
    // Keeps only transfers of two messages, a register address and then the read. The address is
    // matched as a big-endian pair: 0x5002 is {0x50, 0x02}. A later match overwrites an earlier
    // one, so the last read wins; with no match the result is empty.
    for (const auto& transfer : module.Bus().Log()) {
      if (transfer.messages.size() != 2) continue;
      const auto& address = transfer.messages[0].data;
      if (address.size() == 2 && (address[0] << 8 | address[1]) == reg) {
        answer = transfer.messages[1].data;
      }
    }
    return answer;
  }

  static int32_t Sample(const std::vector<uint8_t>& bytes, size_t axis) {
    // Each axis takes four bytes, and only the last two form the 16-bit reading, high byte first:
    // axis 1 uses bytes 6 and 7. The reading is then passed through FixSign with width 16.
    return FixSign(bytes[4 * axis + 2] << 8 | bytes[4 * axis + 3], 16);
  }
};

// The board time the module's I2C bus took since it had carried `bytes`
// bytes: nine clocks a byte at the board's 400 kHz. What is left of the
// elapsed time is what the library waited.
std::chrono::nanoseconds BusTimeSince(ox::virt::QbsModule& module, uint64_t bytes) {
  // Nine clocks per byte at 400 kHz come to 22500 ns a byte, so 100 bytes take 2.25 ms. The
  // product is taken before the division so that no fraction of a byte's time is lost.
  return std::chrono::nanoseconds((module.Bus().BytesOnWire() - bytes) * 9 * 1000000000ULL /
                                  400000);
}

// Enabling mode 1 is one write of 1 to 0x5000, followed by at least a second of waiting. The
// accelerometer read then waits exactly 1.5 s beyond bus time and appends its three axes after the
// existing 42.
TEST_F(QbmImuTest, EnableThenReadTheAccelerometerAndGyroscope) {
  auto camera = Open(kQbm);
  auto& module = Module(kQbm);
  auto& clock = ox::platform::Current();
  Forget(module);
  const auto start = clock.MonotonicNow();
  ASSERT_EQ(OxEnableIMUMode(camera, OX_IMU_MODE_1), 0);
  EXPECT_EQ(Writes(module), (std::vector<RegisterWrite>{{false, 0x5000, 0x0001}}));
  EXPECT_GE(clock.MonotonicNow() - start, std::chrono::seconds(1));

  std::vector<float> values = {42.0F};  // appended to
  Forget(module);
  const auto before = clock.MonotonicNow();
  const uint64_t bytes = module.Bus().BytesOnWire();
  ASSERT_EQ(OxGetIMUAccData(camera, values, OX_IMU_SELF_TEST_POSITIVE), 0);
  EXPECT_EQ(clock.MonotonicNow() - before - BusTimeSince(module, bytes),
            std::chrono::milliseconds(1500));
  auto answer = LastAnswer(module, 0x5002);
  ASSERT_EQ(answer.size(), 12u);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], 42.0F);
  for (size_t axis = 0; axis < 3; ++axis) {
    // Each axis must equal Lsb2Mg of the raw sample with 8 as its second argument, so the
    // conversion is checked against the bytes the controller actually sent.
    EXPECT_FLOAT_EQ(values[1 + axis], Lsb2Mg(Sample(answer, axis), 8)) << axis;
  }
  EXPECT_NE(values[3], 0.0F);  // gravity on Z
  // The read's first write sets the self-test field of 0x5034: 1 in its low two bits for the
  // positive test.
  EXPECT_EQ(Writes(module).at(0).reg, 0x5034);
  EXPECT_EQ(Writes(module).at(0).value & 0x0003, 1);

  values.clear();
  Forget(module);
  ASSERT_EQ(OxGetIMUGyrData(camera, values, OX_IMU_SELF_TEST_NEGATIVE), 0);
  answer = LastAnswer(module, 0x500E);
  ASSERT_EQ(values.size(), 3u);
  for (size_t axis = 0; axis < 3; ++axis) {
    EXPECT_FLOAT_EQ(values[axis], Lsb2Mg(Sample(answer, axis), 2000) / 1000) << axis;
  }
  // For the negative gyroscope test, bits 2 and 3 take 3, giving 3 << 2 | 1, that is 13, in the
  // low nibble.
  EXPECT_EQ(Writes(module).at(0).value & 0x000F, 3 << 2 | 1);  // the accelerometer bits stay
}

TEST_F(QbmImuTest, TemperatureSensorTimeAndProcessingUnit) {
  auto camera = Open(kQbm);
  auto& module = Module(kQbm);
  ASSERT_EQ(OxEnableIMUMode(camera, OX_IMU_MODE_2), 0);
  // The two-second sleep lets the sensor time pass 1.9 s.
  ox::platform::Current().SleepFor(std::chrono::seconds(2));

  float celsius = 0;
  ASSERT_EQ(OxGetIMUTemperature(camera, celsius), 0);
  auto answer = LastAnswer(module, 0x501A);
  // Temperature is a signed 16-bit value in 1/256 degree steps above 25: a raw 0x0100 reads 26.0.
  EXPECT_FLOAT_EQ(celsius, FixSign(answer[2] << 8 | answer[3], 16) / 256.0F + 25.0F);

  float seconds = 0;
  ASSERT_EQ(OxGetIMUSensorTime(camera, seconds), 0);
  answer = LastAnswer(module, 0x501E);
  // Sensor time is a 32-bit big-endian tick count at 25 µs a tick: 80000 ticks read 2.0 s.
  const uint32_t ticks = answer[0] << 24 | answer[1] << 16 | answer[2] << 8 | answer[3];
  EXPECT_FLOAT_EQ(seconds, static_cast<float>(ticks * 0.000025));
  EXPECT_GT(seconds, 1.9F);

  OxImuIspu ispu{};
  ASSERT_EQ(OxGetISPUData(camera, ispu), 0);
  answer = LastAnswer(module, 0x5036);
  ASSERT_EQ(answer.size(), 28u);
  // The processing-unit block is passed through byte for byte, all 28 bytes.
  EXPECT_EQ(std::vector<uint8_t>(ispu.data, ispu.data + 28), answer);
}

// The not-allowed self-test value is refused with a warning before any register write, and nothing
// is appended to values.
TEST_F(QbmImuTest, SelfTestNotAllowedIsRefused) {
  auto camera = Open(kQbm);
  auto& module = Module(kQbm);
  ASSERT_EQ(OxEnableIMUMode(camera, OX_IMU_MODE_1), 0);
  std::vector<float> values;
  Forget(module);
  EXPECT_EQ(OxGetIMUAccData(camera, values, OX_IMU_SELF_TEST_NOT_ALLOWED), -1);
  EXPECT_TRUE(log.Contains("[warning] [GetIMUAccData]["));
  EXPECT_TRUE(log.Contains("] The IMU Data is not allowed to retrieved."));
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(Writes(module).empty());
}

// Mode 0 never reports running, so enabling polls eleven times and gives up. After bus time is
// removed, the wait is 1100 ms, 100 ms a try.
TEST_F(QbmImuTest, EnableGivesUpWhenTheImuDoesNotStart) {
  auto camera = Open(kQbm);
  auto& module = Module(kQbm);
  Forget(module);
  const auto before = ox::platform::Current().MonotonicNow();
  const uint64_t bytes = module.Bus().BytesOnWire();
  // Mode 0 writes nothing: a stopped IMU never reports running.
  EXPECT_EQ(OxEnableIMUMode(camera, OX_IMU_MODE_0), -1);
  EXPECT_TRUE(log.Contains("] IMU disable check failed after 11 retries"));
  EXPECT_EQ(ox::platform::Current().MonotonicNow() - before - BusTimeSince(module, bytes),
            std::chrono::milliseconds(1100));
  EXPECT_TRUE(Writes(module).empty());

  log.Clear();
  // Reboot writes 0 to 0x5000 first and then fails with its own message.
  EXPECT_EQ(OxRebootIMUMode(camera, OX_IMU_MODE_0), -1);
  EXPECT_TRUE(log.Contains("] Failed to enable IMU."));
  EXPECT_EQ(Writes(module).back(), (RegisterWrite{false, 0x5000, 0x0000}));

  // With a bus fault armed, a reboot into mode 1 fails too.
  module.Bus().Faults().Arm(1, EREMOTEIO);
  EXPECT_EQ(OxRebootIMUMode(camera, OX_IMU_MODE_1), -1);
}

// Each IMU call on the QBS returns -1 and logs a "not supported" line named after the call. The
// empty bridge log shows that none of them reached the bridge.
TEST_F(QbmImuTest, QbsHasNoImu) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  Forget(module);
  std::vector<float> values;
  float number = 0;
  OxImuIspu ispu{};
  struct Case {
    const char* message;
    std::function<int()> call;
  };
  // The lambdas capture by reference, so the outputs declared above serve every call.
  const Case cases[] = {
      {"Get IMU Accelerometer Data",
       [&] { return OxGetIMUAccData(camera, values, OX_IMU_SELF_TEST_NORMAL); }},
      {"Get IMU Gyroscope",
       [&] { return OxGetIMUGyrData(camera, values, OX_IMU_SELF_TEST_NORMAL); }},
      {"Get IMU Temperature", [&] { return OxGetIMUTemperature(camera, number); }},
      {"Get IMU Sensor Time", [&] { return OxGetIMUSensorTime(camera, number); }},
      {"Get ISPU data", [&] { return OxGetISPUData(camera, ispu); }},
      {"Reset IMU mode", [&] { return OxRebootIMUMode(camera, OX_IMU_MODE_1); }},
      {"Enable IMU mode", [&] { return OxEnableIMUMode(camera, OX_IMU_MODE_1); }},
  };
  for (const auto& c : cases) {
    log.Clear();
    EXPECT_EQ(c.call(), -1) << c.message;
    EXPECT_TRUE(log.Contains(std::string("] ") + c.message + " is not supported on this device."))
        << log.Text();
  }
  EXPECT_TRUE(module.Bridge().Log().empty());
}

}  // namespace
