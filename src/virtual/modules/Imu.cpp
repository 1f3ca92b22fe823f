/*
 * Derives every IMU output from the time since its control word last changed, with no stored
 * samples. SampleAt builds slow sine waves, with Z around 1 g, plus self-test offsets. Status,
 * Sample, ProcessingUnit and the I2C register image all read from it. The mutex guards the control
 * word, self-test bits, enable time and register pointer. Running, SampleAt and OwnRegisters take
 * no lock and expect the caller to hold it.
 */
#include "virtual/modules/Imu.h"

#include <cmath>

namespace ox::virt {
namespace {

using std::chrono::nanoseconds;

constexpr uint16_t kMode1 = 0x0001;
constexpr uint16_t kMode2 = 0x0008;
constexpr uint16_t kRunning = 0x0800;
constexpr nanoseconds kStartUp = std::chrono::milliseconds(200);
constexpr nanoseconds kTick = std::chrono::microseconds(25);

constexpr int16_t kOneG = 4098;                // 1000 mg / 0.244 mg
constexpr int16_t kAccelerometerShift = 1639;  // about 400 mg
constexpr int16_t kGyroscopeShift = 2857;      // about 200 dps
constexpr int16_t kRoomTemperature = 1408;     // 30.5 degC
constexpr double kPi = 3.14159265358979323846;

constexpr size_t kRegisterCount = 0x80;
constexpr uint8_t kTemperatureOut = 0x20;  // then gyroscope X/Y/Z, accelerometer X/Y/Z
constexpr uint8_t kTimestampOut = 0x40;

// Rounded amplitude times sin(2 pi f t + phase): Wave(60, 0.25, 1) is 60, a quarter period in.
int16_t Wave(double amplitude, double hertz, double seconds, double phase = 0) {
  return static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hertz * seconds + phase)));
}

// Selection 1 gives +shift, a selection equal to `negative` gives -shift, and any other value,
// including 0, gives no shift.
int16_t SelfTestShift(unsigned selection, int16_t shift, unsigned negative) {
  if (selection == 1) return shift;
  if (selection == negative) return static_cast<int16_t>(-shift);
  return 0;
}

// Low byte first: 0x1234 with size 2 gives 0x34 then 0x12.
void PutLittle(uint8_t* out, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

Imu::Imu(ModuleClock clock) : clock(std::move(clock)) {}

void Imu::PowerUp() {
  std::lock_guard lock(mutex);
  control = 0;
  selfTest = 0;
  pointer = 0;
}

void Imu::Control(uint16_t word) {
  std::lock_guard lock(mutex);
  // Only a change restarts the start-up time, so rewriting the same mode keeps a running IMU
  // running.
  if (word != control) enabledAt = clock();
  control = word;
}

bool Imu::Running(nanoseconds now) const {
  return (control == kMode1 || control == kMode2) && now - enabledAt >= kStartUp;
}

uint16_t Imu::Status() const {
  std::lock_guard lock(mutex);
  // Mode 2 reads 0x0008 during its first 200 ms and 0x0808 once running.
  return static_cast<uint16_t>((Running(clock()) ? kRunning : 0) | (control & 0xFF));
}

uint16_t Imu::ControlWord() const {
  std::lock_guard lock(mutex);
  return control;
}

void Imu::SetSelfTest(uint8_t bits) {
  std::lock_guard lock(mutex);
  selfTest = bits & 0x0F;
}

uint8_t Imu::SelfTest() const {
  std::lock_guard lock(mutex);
  return selfTest;
}

MotionSample Imu::SampleAt(nanoseconds now) const {
  MotionSample sample;
  if (!Running(now)) return sample;
  const double t = std::chrono::duration<double>(now - enabledAt).count();
  const int16_t accShift = SelfTestShift(selfTest & 0x3, kAccelerometerShift, 2);
  const int16_t gyrShift = SelfTestShift((selfTest >> 2) & 0x3, kGyroscopeShift, 3);
  sample.acceleration = {static_cast<int16_t>(Wave(60, 0.25, t) + accShift),
                         static_cast<int16_t>(Wave(35, 0.25, t, kPi / 2) + accShift),
                         static_cast<int16_t>(kOneG + Wave(10, 0.5, t) + accShift)};
  sample.rotation = {static_cast<int16_t>(Wave(3, 0.5, t) + gyrShift),
                     static_cast<int16_t>(Wave(2, 0.5, t, kPi / 2) + gyrShift),
                     static_cast<int16_t>(1 + gyrShift)};
  // A 600-second swing of plus or minus 64, a quarter degree either side of 30.5 degC.
  sample.temperature = static_cast<int16_t>(kRoomTemperature + Wave(64, 1.0 / 600, t));
  // One second after enabling, sensorTime is 40000 ticks; the count includes the start-up time.
  sample.sensorTime = static_cast<uint32_t>((now - enabledAt) / kTick);
  return sample;
}

MotionSample Imu::Sample() const {
  std::lock_guard lock(mutex);
  return SampleAt(clock());
}

std::array<uint8_t, 28> Imu::ProcessingUnit() const {
  std::lock_guard lock(mutex);
  const nanoseconds now = clock();
  const MotionSample sample = SampleAt(now);
  std::array<uint8_t, 28> out{};
  if (!Running(now)) return out;
  // The counter starts after start-up: 1.2 s after enabling mode 2 it is 1.0 s times 416 = 416.
  const int rate = control == kMode2 ? 416 : 104;
  const auto counter =
      static_cast<uint32_t>((now - enabledAt - kStartUp).count() * rate / 1000000000);
  PutLittle(&out[0], counter, 4);
  for (int axis = 0; axis < 3; ++axis) {
    // Raw steps become mg and mdps: Z at rest with its wave at zero is 4098 x 0.244, about 999.9,
    // stored as 1000 mg.
    const auto mg = static_cast<int32_t>(std::lround(sample.acceleration[axis] * 0.244));
    const auto mdps = static_cast<int32_t>(sample.rotation[axis] * 70);
    PutLittle(&out[4 + 4 * axis], static_cast<uint32_t>(mg), 4);
    PutLittle(&out[16 + 4 * axis], static_cast<uint32_t>(mdps), 4);
  }
  return out;
}

std::vector<uint8_t> Imu::OwnRegisters() const {
  std::vector<uint8_t> registers(kRegisterCount, 0);
  registers[kIdRegister] = kId;
  const MotionSample sample = SampleAt(clock());
  PutLittle(&registers[kTemperatureOut], static_cast<uint16_t>(sample.temperature), 2);
  for (int axis = 0; axis < 3; ++axis) {
    PutLittle(&registers[kTemperatureOut + 2 + 2 * axis],
              static_cast<uint16_t>(sample.rotation[axis]), 2);
    PutLittle(&registers[kTemperatureOut + 8 + 2 * axis],
              static_cast<uint16_t>(sample.acceleration[axis]), 2);
  }
  PutLittle(&registers[kTimestampOut], sample.sensorTime, 4);
  return registers;
}

bool Imu::Transfer(std::vector<I2cMessage>& messages) {
  std::lock_guard lock(mutex);
  // One-byte register pointer, auto-incremented by reads; the outputs are
  // read-only and written bytes after the pointer are ignored.
  for (const I2cMessage& message : messages) {
    // Every written pointer is checked before any takes effect, so a refused transfer leaves the
    // pointer unchanged.
    if (!message.read && !message.data.empty() && message.data[0] >= kRegisterCount) return false;
  }
  // One register image per transfer, so a multi-byte read returns values of the same moment.
  const std::vector<uint8_t> registers = OwnRegisters();
  for (I2cMessage& message : messages) {
    if (!message.read) {
      if (!message.data.empty()) pointer = message.data[0];
      continue;
    }
    for (uint8_t& byte : message.data) {
      byte = registers[pointer];
      // The pointer wraps at 0x80: two bytes read from 0x7F return registers 0x7F and 0x00.
      pointer = static_cast<uint8_t>((pointer + 1) % kRegisterCount);
    }
  }
  return true;
}

}  // namespace ox::virt
