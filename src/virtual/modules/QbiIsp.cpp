/*
 * Simulates the AP1302 ISP of a QBI module as an I2C target with 16-bit big-endian register
 * addresses. Most registers are 2 bytes wide; the sensor-port window is 4 bytes wide and goes to
 * the port master. Boot reapplies the power-up defaults and restarts the frame and timestamp
 * clocks. It then checks the boot-data header in the EEPROM (version 3 and two checksums) and
 * records the boot stage and error. Computed serves the live registers from the board clock, and
 * every other register goes to the ap1302 store. Each public method takes `mutex`, and the private
 * helpers run under it.
 */
#include "virtual/modules/QbiIsp.h"

#include <algorithm>

#include "virtual/modules/BootDataHeader.h"

namespace ox::virt {
namespace {

constexpr uint16_t kFrameCount = 0x0002;  // high byte: 8-bit frame counter
constexpr uint16_t kError = 0x0006;
constexpr uint16_t kCurrentExposure = 0x00E8;  // and 0x00EA: 32-bit microseconds
constexpr uint16_t kCurrentGain = 0x0192;      // high byte
constexpr uint16_t kWidth = 0x2000;
constexpr uint16_t kHeight = 0x2002;
constexpr uint16_t kFormat = 0x2012;
constexpr uint16_t kMaxFps = 0x2020;  // high byte
constexpr uint16_t kExposureMode = 0x5002;
constexpr uint16_t kExposure = 0x500C;  // and 0x500E
constexpr uint16_t kGain = 0x5006;
constexpr uint16_t kBootStage = 0x6002;
constexpr uint16_t kCounterReset = 0x6126;  // bit 8: timestamp, bit 9: frame counter
constexpr uint16_t kTimestamp = 0x6128;     // to 0x612E: seconds and 2^-32 fractions
constexpr uint16_t kRestart = 0xF05A;
constexpr uint16_t kRestartCommand = 0x0014;

constexpr uint16_t kStageLoading = 0x0001;
constexpr uint16_t kStageHeaderRejected = 0x0002;
constexpr uint16_t kErrorHeaderRejected = 0x0010;
// Reported as both stage and error when byte 0 of the EEPROM reads 0xFF, meaning no header was
// ever written.
constexpr uint16_t kNoFirmware = 0xFFFF;
constexpr uint16_t kResetTimestamp = 0x0100;
constexpr uint16_t kResetFrameCount = 0x0200;

// What the automatic exposure settles on in the simulated scene.
constexpr uint32_t kAutoExposure = 20000;
// The current gain reported while exposure is automatic, in the same units as the 0x0100 gain
// default.
constexpr uint16_t kAutoGain = 0x0100;

// The firmware's power-up settings: automatic exposure (20 ms, gain 1),
// exposure limits 1 us to 33333 us, automatic white balance at 5000 K,
// brightness 0, contrast, saturation 1.0, gamma 2.2, zoom 1.0, pan and tilt
// centred, JPEG quality 80, 30 frames per second.
constexpr std::pair<uint16_t, uint16_t> kDefaults[] = {
    {kExposureMode, 0x029C}, {kExposure, 0x0000}, {0x500E, 0x4E20}, {kGain, 0x0100},
    {0x2024, 0x0000},        {0x2026, 0x0001},    {0x2028, 0x0000}, {0x202A, 0x8235},
    {0x5100, 0x115F},        {0x510A, 5000},      {0x7002, 0x1000}, {0x7006, 0x1000},
    {0x700A, 0x2333},        {0x1010, 0x0100},    {0x118C, 0x0080}, {0x118E, 0x0080},
    {0x1018, 0x4450},        {kMaxFps, 0x1E00},
};

// Writes to these are acknowledged by Transfer but dropped by Write; the timestamp range covers
// the four words from 0x6128 to 0x612E.
bool ReadOnly(uint16_t address) {
  switch (address) {
    case kFrameCount:
    case kError:
    case kCurrentExposure:
    case kCurrentExposure + 2:
    case kCurrentGain:
    case kWidth:
    case kHeight:
    case kFormat:
    case kBootStage: return true;
    default: return address >= kTimestamp && address <= kTimestamp + 6;
  }
}

// Bytes per register at `address`, or 0 where no register starts.
size_t Width(uint16_t address) {
  // Sensor-port addresses are tested first, so the 4-byte window wins over the 2-byte rule. Odd
  // addresses and the two gap ranges start no register.
  if (SensorPortMaster::Owns(address)) return 4;
  const bool insideWide =
      (address >= 0xE000 && address <= 0xE0FF) || (address >= 0xF038 && address <= 0xF03B);
  return insideWide || address % 2 != 0 ? 0 : 2;
}

// Whole registers from `address` covering `count` bytes.
bool CoversWholeRegisters(uint16_t address, size_t count) {
  // Walks the registers one by one. At 0x2000 with 3 bytes, the first register gives 2 and the
  // next gives 4, which does not equal 3, so the request is refused. A count of 0 passes, so a
  // write of only the address is acknowledged.
  size_t done = 0;
  while (done < count) {
    const size_t width = Width(static_cast<uint16_t>(address + done));
    if (width == 0) return false;
    done += width;
  }
  return done == count;
}

}  // namespace

QbiIsp::QbiIsp(const SensorSettings& sensor, BootEeprom& eeprom, ModuleClock clock)
    : ap1302(sensor),
      port([this](uint8_t sid, uint16_t address, uint16_t& value) {
        return ap1302.SensorAccess(true, sid, address, value);
      }),
      eeprom(eeprom),
      clock(std::move(clock)) {
  // Construction boots with no loading polls, so the boot stage is final from the first read.
  PowerUp();
}

void QbiIsp::PowerUp() {
  std::lock_guard lock(mutex);
  ap1302.HoldInReset(false);
  Boot(0);
}

void QbiIsp::HoldInReset(bool held) {
  std::lock_guard lock(mutex);
  // Only a release from reset reboots, and it reports loading for kBootPolls reads; holding again,
  // or releasing a part not in reset, changes only the line.
  const bool released = ap1302.InReset() && !held;
  ap1302.HoldInReset(held);
  if (released) Boot(kBootPolls);
}

void QbiIsp::Boot(int polls) {
  ap1302.PowerUp();
  // The port-master state, the defaults and both epochs restart, so the frame counter and
  // timestamp count from zero after every boot.
  port.State() = PortMasterState{};
  ApplyDefaults();
  timestampEpoch = frameEpoch = Now();
  const std::vector<uint8_t> header = eeprom.Contents(0, kHeaderV3Size);
  const bool valid = header[0] == 3 &&
                     (header[101] | header[102] << 8) == HeaderSum(header.data(), 101) &&
                     (header[123] | header[124] << 8) == HeaderSum(header.data(), 123);
  // An erased header gives 0xFFFF; a version-2 header or a bad sum gives stage 2 with error
  // 0x0010.
  bootStage = header[0] == 0xFF ? kNoFirmware : valid ? 0 : kStageHeaderRejected;
  bootError = header[0] == 0xFF ? kNoFirmware : valid ? 0 : kErrorHeaderRejected;
  bootPolls = polls;
}

void QbiIsp::ApplyDefaults() {
  for (const auto& [address, value] : kDefaults) ap1302.Write(address, value);
  // Written after the defaults so that the format set by SetStreamFormat survives every reboot.
  ap1302.Write(kWidth, format[0]);
  ap1302.Write(kHeight, format[1]);
  ap1302.Write(kFormat, format[2]);
}

void QbiIsp::SetStreamFormat(uint16_t width, uint16_t height, uint8_t code) {
  std::lock_guard lock(mutex);
  format[0] = width;
  format[1] = height;
  format[2] = code;
  ap1302.Write(kWidth, width);
  ap1302.Write(kHeight, height);
  ap1302.Write(kFormat, code);
}

void QbiIsp::SetTransferStuck(bool stuck) {
  std::lock_guard lock(mutex);
  ap1302.SetTransferStuck(stuck);
  port.SetStuck(stuck);
}

bool QbiIsp::Transfer(std::vector<I2cMessage>& messages) {
  std::lock_guard lock(mutex);
  // Accepted shapes are one write that starts with a 2-byte address, or a write of exactly that
  // address followed by a read; anything else, or an ISP held in reset, is refused.
  if (ap1302.InReset() || messages.empty() || messages[0].read || messages[0].data.size() < 2 ||
      messages.size() > 2) {
    return false;
  }
  const std::vector<uint8_t>& head = messages[0].data;
  const auto address = static_cast<uint16_t>(head[0] << 8 | head[1]);
  const bool read = messages.size() == 2;
  if (read && (head.size() != 2 || !messages[1].read)) return false;
  std::vector<uint8_t>& data = read ? messages[1].data : messages[0].data;
  const size_t first = read ? 0 : 2;
  // A refused span touches no register; the loop below runs only over whole registers.
  if (!CoversWholeRegisters(address, data.size() - first)) return false;
  for (size_t i = first; i < data.size();) {
    const auto at = static_cast<uint16_t>(address + i - first);
    const size_t width = Width(at);
    if (width == 4) {
      if (read) {
        const uint32_t value = port.Read(at);
        // 4-byte values are big-endian, most significant byte first.
        for (size_t k = 0; k < 4; ++k) data[i + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
      } else {
        port.Write(at,
                   (uint32_t{data[i]} << 24 | data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3]));
      }
    } else if (read) {
      const uint16_t value = Read(at);
      data[i] = static_cast<uint8_t>(value >> 8);
      data[i + 1] = static_cast<uint8_t>(value);
    } else {
      Write(at, static_cast<uint16_t>(data[i] << 8 | data[i + 1]));
    }
    i += width;
  }
  return true;
}

uint16_t QbiIsp::Computed(uint16_t address, bool& computed) const {
  computed = true;
  // The exposure is manual when the low nibble of the mode is 0. The 0x029C default ends in 0xC,
  // so after boot the current exposure is 20000 us, read as 0x0000 at 0x00E8 and 0x4E20 at 0x00EA.
  const bool manual = (ap1302.Peek(kExposureMode) & 0x000F) == 0;
  const uint32_t exposure =
      manual ? (uint32_t{ap1302.Peek(kExposure)} << 16 | ap1302.Peek(kExposure + 2))
             : kAutoExposure;
  const auto elapsed = [this](std::chrono::nanoseconds epoch) {
    // Clamped to zero in case the clock is behind the epoch; Restore does not carry the epochs.
    return std::max(0.0, std::chrono::duration<double>(Now() - epoch).count());
  };
  switch (address) {
    case kBootStage: return bootPolls > 0 ? kStageLoading : bootStage;
    case kError: return bootPolls > 0 ? 0 : bootError;
    case kCurrentGain: return manual ? ap1302.Peek(kGain) : kAutoGain;
    case kCurrentExposure: return static_cast<uint16_t>(exposure >> 16);
    case kCurrentExposure + 2: return static_cast<uint16_t>(exposure);
    case kFrameCount: {
      const int fps = ap1302.Peek(kMaxFps) >> 8;
      // The rate is the high byte of 0x2020, and 0 falls back to 30. With the 0x1E00 default, 10 s
      // give 300 frames, and 300 & 0xFF = 44 reads as 0x2C00.
      const auto frames = static_cast<uint64_t>(elapsed(frameEpoch) * (fps ? fps : 30));
      return static_cast<uint16_t>((frames & 0xFF) << 8);
    }
    default: break;
  }
  if (address >= kTimestamp && address <= kTimestamp + 6) {
    const double seconds = elapsed(timestampEpoch);
    const auto whole = static_cast<uint64_t>(seconds);
    const auto fraction =
        static_cast<uint64_t>((seconds - static_cast<double>(whole)) * 4294967296.0);
    const uint64_t stamp = whole << 32 | fraction;
    // A 64-bit stamp of seconds and 2^-32 fractions, read 16 bits at a time from the top. At 1.5 s
    // the stamp is 0x0000000180000000, so 0x612A reads 0x0001 and 0x612C reads 0x8000.
    return static_cast<uint16_t>(stamp >> (48 - 8 * (address - kTimestamp)));
  }
  computed = false;
  return 0;
}

uint16_t QbiIsp::Read(uint16_t address) {
  bool computed = false;
  const uint16_t value = Computed(address, computed);
  // Only reads of the boot stage count down the polls. With N polls, the first N reads of 0x6002
  // return 0x0001 and later reads return the final stage.
  if (address == kBootStage && bootPolls > 0) --bootPolls;
  return computed ? value : ap1302.Read(address);
}

void QbiIsp::Write(uint16_t address, uint16_t value) {
  if (ReadOnly(address)) return;
  // The restart command reboots with loading polls, and nothing is stored at 0xF05A.
  if (address == kRestart && value == kRestartCommand) {
    Boot(kBootPolls);
    return;
  }
  if (address == kCounterReset) {
    // The reset bits act once and read back clear.
    if (value & kResetTimestamp) timestampEpoch = Now();
    if (value & kResetFrameCount) frameEpoch = Now();
    // The other bits of the value are stored as written.
    value &= static_cast<uint16_t>(~(kResetTimestamp | kResetFrameCount));
  }
  ap1302.Write(address, value);
}

uint16_t QbiIsp::Peek(uint16_t address) const {
  std::lock_guard lock(mutex);
  bool computed = false;
  const uint16_t value = Computed(address, computed);
  // Unlike Read, this does not consume the boot polls, so inspection leaves the boot sequence as
  // it was.
  return computed ? value : ap1302.Peek(address);
}

std::map<uint16_t, uint16_t> QbiIsp::SensorRegisters() const {
  std::lock_guard lock(mutex);
  return ap1302.Sensor().Registers();
}

QbiIspState QbiIsp::Snapshot() const {
  std::lock_guard lock(mutex);
  // The format and the two epochs are not part of the state, so after Restore they keep this
  // object's values.
  QbiIspState state;
  state.isp = ap1302.Registers();
  state.sensor = ap1302.Sensor().Registers();
  state.sensorStandby = ap1302.Sensor().Standby();
  state.inReset = ap1302.InReset();
  state.bootStage = bootStage;
  state.bootError = bootError;
  state.bootPolls = bootPolls;
  state.port = port.State();
  return state;
}

void QbiIsp::Restore(const QbiIspState& state) {
  std::lock_guard lock(mutex);
  // The reset line first: releasing it starts the registers again.
  ap1302.HoldInReset(state.inReset);
  // Restore does not call Boot; the saved boot stage, error and polls are taken as they are.
  ap1302.Restore(state.isp, state.sensor, state.sensorStandby);
  bootStage = state.bootStage;
  bootError = state.bootError;
  bootPolls = state.bootPolls;
  port.State() = state.port;
}

}  // namespace ox::virt
