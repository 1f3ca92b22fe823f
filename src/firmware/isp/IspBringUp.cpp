/*
 * Brings the ISP up and reads image-sensor registers through its sensor-interface master, every
 * access a register transfer through the camera. Start sets the clock, polls the chip version,
 * replays the kBringUp writes in order, then polls the error and boot-data stage registers until
 * their two bytes read zero. ReadSensor drives the master in an address phase and then a data
 * phase. Each phase goes through RunMaster, which waits for the go register to read all zero and
 * then checks the control register.
 */
#include "firmware/isp/IspBringUp.h"

#include <algorithm>
#include <chrono>

#include "camera/OxOrvaneCamera.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"

namespace ox::firmware {

namespace {

constexpr uint8_t kIspAddress = 0x3D;
// Slept after every successful write, so the eleven kBringUp writes alone add at least 550 ms.
constexpr std::chrono::milliseconds kSettle{50};
constexpr std::chrono::milliseconds kPollPause{100};
// No pause follows the last read, so a poll that is never ready sleeps 19 times 100 ms, 1.9 s in
// all.
constexpr int kPolls = 20;

constexpr uint16_t kChipVersion = 0x0000;
constexpr uint16_t kErrorRegister = 0x0006;
constexpr uint16_t kBootdataStage = 0x6002;
constexpr uint16_t kClockControl = 0xF05A;
// The sensor-interface master: start, control, sensor address, register
// address, read data.
constexpr uint16_t kMasterGo = 0xE000;
constexpr uint16_t kMasterControl = 0xE004;
constexpr uint16_t kMasterSensor = 0xE008;
constexpr uint16_t kMasterRegister = 0xE00C;
constexpr uint16_t kMasterData = 0xE010;

struct RegisterWrite {
  uint16_t reg;
  std::array<uint8_t, 4> data;
};

// Clocks, the sensor bus and its pins, written through the window at 0xF038.
constexpr RegisterWrite kBringUp[] = {
    {0xF038, {0x00, 0x20, 0x00, 0x00}}, {0xE008, {0x00, 0x00, 0x07, 0x8F}},
    {0xF038, {0x00, 0x2B, 0x00, 0x00}}, {0xE020, {0x04, 0x40, 0x02, 0x01}},
    {0xF038, {0x00, 0x2A, 0x00, 0x00}}, {0xE000, {0x00, 0x00, 0x04, 0x90}},
    {0xE004, {0x00, 0x00, 0x06, 0x9A}}, {0xE000, {0x00, 0x00, 0x04, 0x9A}},
    {0xF038, {0x00, 0x29, 0x00, 0x00}}, {0xE014, {0x00, 0x1E, 0x00, 0xEF}},
    {0xE028, {0x00, 0x1E, 0x00, 0xEF}},
};

// The ready test for the go register, of which RunMaster reads four bytes.
bool AllZero(const std::array<uint8_t, 4>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

IspBringUp::IspBringUp(OxOrvaneCamera& camera) : camera(&camera) {}

// A failed write returns at once, with no settling pause.
bool IspBringUp::Write(uint16_t reg, const uint8_t* data, uint16_t count) {
  if (camera->GenericI2CWrite(kIspAddress, 2, reg, count, data) != 0) return false;
  ox::platform::Current().SleepFor(kSettle);
  return true;
}

// `last` is zeroed before each read, so a two-byte read leaves bytes 2 and 3 zero for `ready`. On
// Refused it keeps the final read for the caller's log, and the first failed read ends the loop as
// BusError.
IspBringUp::IspResult IspBringUp::Poll(uint16_t reg, uint16_t count,
                                       const std::function<bool(const Word&)>& ready, Word& last) {
  for (int poll = 1; poll <= kPolls; ++poll) {
    last = {};
    if (camera->GenericI2CRead(kIspAddress, 2, reg, count, last.data()) != 0) {
      return IspResult::BusError;
    }
    if (ready(last)) return IspResult::Done;
    if (poll < kPolls) ox::platform::Current().SleepFor(kPollPause);
  }
  return IspResult::Refused;
}

IspBringUp::IspResult IspBringUp::Start() {
  const uint8_t clock[] = {0x00, 0x14};
  if (!Write(kClockControl, clock, sizeof clock)) return IspResult::BusError;
  Word read{};
  IspResult outcome = Poll(
      kChipVersion, 2, [](const Word& w) { return w[0] == 0x02 && w[1] == 0x65; }, read);
  // Only a refusal is logged; a bus error returns unlogged.
  if (outcome == IspResult::Refused) OX_ERROR("Can not found the ISP!");
  if (outcome != IspResult::Done) return outcome;
  OX_INFO("Found the ISP!");
  for (const RegisterWrite& write : kBringUp) {
    if (!Write(write.reg, write.data)) return IspResult::BusError;
  }
  // Tests just the first two bytes, the ones these two-byte polls read.
  const auto bothZero = [](const Word& w) { return w[0] == 0 && w[1] == 0; };
  outcome = Poll(kErrorRegister, 2, bothZero, read);
  if (outcome == IspResult::Refused) {
    OX_ERROR("Check ISP error fail, error = {:02x}{:02x}", read[0], read[1]);
  }
  if (outcome != IspResult::Done) return outcome;
  outcome = Poll(kBootdataStage, 2, bothZero, read);
  if (outcome == IspResult::Refused) {
    OX_ERROR("Check ISP BOOTDATA STAGE fail, error = {:02x}{:02x}", read[0], read[1]);
  }
  return outcome;
}

IspBringUp::IspResult IspBringUp::RunMaster(uint32_t control, const char* which) {
  Word read{};
  const IspResult outcome = Poll(kMasterGo, 4, AllZero, read);
  if (outcome == IspResult::Refused) {
    OX_WARN("Check ISP ADV_SIPM_GO fail, error = {:02x}{:02x}{:02x}{:02x}", read[0], read[1],
            read[2], read[3]);
  }
  if (outcome != IspResult::Done) return outcome;
  // Read once, not polled: the go register has just read all zero.
  if (camera->GenericI2CRead(kIspAddress, 2, kMasterControl, 4, read.data()) != 0) {
    return IspResult::BusError;
  }
  // Only the low byte of `control` is compared, and the other three bytes must be zero, so control
  // 0x01 expects 00 00 00 01.
  if (read != Word{0, 0, 0, static_cast<uint8_t>(control)}) {
    OX_WARN("Check ISP {} ADV_SIPM_0_CTL fail, error = {:02x}{:02x}{:02x}{:02x}", which, read[0],
            read[1], read[2], read[3]);
    return IspResult::Refused;
  }
  return IspResult::Done;
}

IspBringUp::IspResult IspBringUp::ReadSensor(uint8_t sensor, uint16_t reg, uint16_t& value) {
  const Word go{0x00, 0x00, 0x00, 0x01};
  // Address phase: the sensor, a two-byte register address, then go.
  if (!Write(kMasterSensor, {0x00, 0x00, 0x00, sensor}) ||
      !Write(kMasterControl, {0x00, 0x00, 0x00, 0x08}) ||
      !Write(kMasterRegister,
             {0x00, 0x00, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)}) ||
      !Write(kMasterGo, go)) {
    return IspResult::BusError;
  }
  IspResult outcome = RunMaster(0x00, "first");
  if (outcome != IspResult::Done) return outcome;
  // Data phase: read the word back.
  if (!Write(kMasterControl, {0x00, 0x00, 0x00, 0x01}) || !Write(kMasterGo, go)) {
    return IspResult::BusError;
  }
  outcome = RunMaster(0x01, "second");
  if (outcome != IspResult::Done) return outcome;
  Word data{};
  if (camera->GenericI2CRead(kIspAddress, 2, kMasterData, 4, data.data()) != 0) {
    return IspResult::BusError;
  }
  // Bytes 2 and 3, high first: 00 00 12 34 gives 0x1234. On any earlier return `value` is left as
  // it was.
  value = static_cast<uint16_t>(data[2] << 8 | data[3]);
  return IspResult::Done;
}

}  // namespace ox::firmware
