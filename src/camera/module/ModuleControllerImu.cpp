// The IMU of QBM and ZEPM modules, behind the module controller's 0x5000
// block. Every IMU value is a 32-bit word whose low 16 bits hold a
// two's-complement sample.
#include <orvanesdk/OxTypes.h>

#include <chrono>

#include "camera/OxOrvaneCamera.h"
#include "camera/module/ImuSamples.h"
#include "camera/module/ModuleController.h"
#include "common/ByteOrder.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"

using namespace std::chrono_literals;

namespace {

constexpr uint16_t kImuControl = 0x5000;
constexpr uint16_t kAccelerometer = 0x5002;  // X, Y, Z
constexpr uint16_t kGyroscope = 0x500E;      // X, Y, Z
constexpr uint16_t kTemperature = 0x501A;
constexpr uint16_t kSensorTime = 0x501E;
constexpr uint16_t kSelfTest = 0x5034;
constexpr uint16_t kIspu = 0x5036;

constexpr uint16_t kImuEnabled = 0x08;  // high byte of the control word once the IMU runs
// The first reading is taken without a wait, so the polling spans about 1.1 s after any enable
// write.
constexpr int kEnableChecks = 12;

constexpr int32_t kAccelerometerRange = 8;  // g
constexpr int32_t kGyroscopeRange = 2000;   // degrees per second

void Wait(std::chrono::milliseconds duration) {
  ox::platform::Current().SleepFor(duration);
}

int32_t Sample(uint32_t word) {
  // Only the low 16 bits are the sample; 0x0000FFFE gives -2.
  return FixSign(static_cast<int32_t>(word & 0xFFFF), 16);
}

}  // namespace

// Where a self-test excitation is selected in the self-test register.
struct ModuleController::SelfTestField {
  // The field's mask in place in the self-test register; the excitation codes are shifted left by
  // `shift` into it.
  uint16_t mask;
  int shift;
  uint16_t positive;
  uint16_t negative;
};

bool ModuleController::RequireImu(OxCallSite site, const char* what) const {
  // Only the product type in the camera record decides; the controller is not asked.
  if (camera.Info().productType == OX_CAMERA_PRODUCT_M) return true;
  OX_ERROR_AT(site, "{} is not supported on this device.", what);
  return false;
}

int ModuleController::ReadImuWord(uint16_t reg, uint32_t& word) {
  std::array<uint8_t, 4> bytes{};
  if (ReadBytes(reg, bytes.size(), bytes.data()) != 0) return -1;
  word = ox::LoadBig32(bytes.data());
  return 0;
}

int ModuleController::EnableIMUMode(OX_IMU_MODE mode) {
  if (!RequireImu(OX_CALL_SITE, "Enable IMU mode")) return -1;
  // Modes 1 and 2 write 0x0001 or 0x0008 and wait a second. Any other mode only polls until the
  // IMU is seen running.
  if (mode == OX_IMU_MODE_1 || mode == OX_IMU_MODE_2) {
    if (WriteWord(kImuControl, mode == OX_IMU_MODE_1 ? 0x0001 : 0x0008) != 0) return -1;
    Wait(1s);
  }
  for (int check = 0; check < kEnableChecks; ++check) {
    if (check > 0) Wait(100ms);
    uint16_t control = 0;
    if (ReadWord(kImuControl, control) != 0) return -1;
    // Running means the high byte equals 0x08, whatever the low byte holds.
    if ((control >> 8) == kImuEnabled) return 0;
  }
  OX_ERROR("IMU disable check failed after {} retries", kEnableChecks - 1);
  return -1;
}

int ModuleController::RebootIMUMode(OX_IMU_MODE mode) {
  if (!RequireImu(OX_CALL_SITE, "Reset IMU mode")) return -1;
  // Writing zero stops the IMU; after 500 ms it is enabled again with `mode`.
  if (WriteWord(kImuControl, 0x0000) != 0) return -1;
  Wait(500ms);
  if (EnableIMUMode(mode) != 0) {
    OX_ERROR("Failed to enable IMU.");
    return -1;
  }
  return 0;
}

int ModuleController::ReadImuSamples(OxCallSite site, const SelfTestField& field,
                                     OX_IMU_SELF_TEST_MODE mode, uint16_t dataRegister,
                                     std::array<int32_t, 3>& samples) {
  uint16_t selfTest = 0;
  // The current word is read first so that the other excitation field keeps its value.
  if (ReadWord(kSelfTest, selfTest) != 0) return -1;
  Wait(500ms);
  // Checked after the read and wait, so a refused mode still costs half a second and leaves the
  // register unchanged.
  if (mode == OX_IMU_SELF_TEST_NOT_ALLOWED) {
    OX_WARN_AT(site, "The IMU Data is not allowed to retrieved.");
    return -1;
  }
  const uint16_t code = mode == OX_IMU_SELF_TEST_POSITIVE   ? field.positive
                        : mode == OX_IMU_SELF_TEST_NEGATIVE ? field.negative
                                                            : 0;
  // With the gyroscope field (mask 0x000C, shift 2) and the negative code 3, a register of 0x0005
  // becomes 0x0001 | 0x000C = 0x000D.
  selfTest = static_cast<uint16_t>((selfTest & ~field.mask) | (code << field.shift));
  if (WriteWord(kSelfTest, selfTest) != 0) return -1;
  Wait(500ms);
  std::array<uint8_t, 12> bytes{};
  // Twelve bytes hold X, Y and Z as 32-bit big-endian words, read in one transfer.
  if (ReadBytes(dataRegister, bytes.size(), bytes.data()) != 0) return -1;
  Wait(500ms);
  for (size_t axis = 0; axis < samples.size(); ++axis) {
    samples[axis] = Sample(ox::LoadBig32(bytes.data() + 4 * axis));
  }
  return 0;
}

int ModuleController::GetIMUAccData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode) {
  if (!RequireImu(OX_CALL_SITE, "Get IMU Accelerometer Data")) return -1;
  static constexpr SelfTestField kField{0x0003, 0, 1, 2};
  std::array<int32_t, 3> samples{};
  if (ReadImuSamples(OX_CALL_SITE, kField, mode, kAccelerometer, samples) != 0) return -1;
  // Appends to `values` without clearing it. Raw 1000 at 8 g gives 1000 * 8 * 0.0305 = 244
  // milli-g.
  for (const int32_t sample : samples) values.push_back(Lsb2Mg(sample, kAccelerometerRange));
  return 0;
}

int ModuleController::GetIMUGyrData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode) {
  if (!RequireImu(OX_CALL_SITE, "Get IMU Gyroscope")) return -1;
  static constexpr SelfTestField kField{0x000C, 2, 1, 3};
  std::array<int32_t, 3> samples{};
  if (ReadImuSamples(OX_CALL_SITE, kField, mode, kGyroscope, samples) != 0) return -1;
  for (const int32_t sample : samples) {
    // The scaled count is in thousandths of a degree per second, so it is divided by 1000. Raw 100
    // gives 100 * 2000 * 0.0305 / 1000 = 6.1.
    values.push_back(Lsb2Mg(sample, kGyroscopeRange) / 1000.0F);
  }
  return 0;
}

int ModuleController::GetIMUTemperature(float& celsius) {
  if (!RequireImu(OX_CALL_SITE, "Get IMU Temperature")) return -1;
  uint32_t word = 0;
  if (ReadImuWord(kTemperature, word) != 0) return -1;
  // The signed sample counts 1/256 degree around 25: 0xFF00, which is -256, gives 24.
  celsius = static_cast<float>(Sample(word)) / 256.0F + 25.0F;
  return 0;
}

int ModuleController::GetIMUSensorTime(float& seconds) {
  if (!RequireImu(OX_CALL_SITE, "Get IMU Sensor Time")) return -1;
  uint32_t word = 0;
  if (ReadImuWord(kSensorTime, word) != 0) return -1;
  // All 32 bits are unsigned ticks of 25 microseconds, scaled in double: 40000 ticks give 1
  // second.
  seconds = static_cast<float>(static_cast<double>(word) * 0.000025);
  return 0;
}

int ModuleController::GetISPUData(OxImuIspu& data) {
  if (!RequireImu(OX_CALL_SITE, "Get ISPU data")) return -1;
  OxImuIspu read{};
  // Read into a local, so `data` stays unchanged when the transfer fails.
  if (ReadBytes(kIspu, sizeof(read.data), read.data) != 0) return -1;
  data = read;
  return 0;
}
