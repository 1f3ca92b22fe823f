/*
 * Simulates the module's microcontroller as an I2C target over a 64 KiB byte array of registers, a
 * flash and two ROM loaders. Transfer first checks the whole message list in Plan, so one bad
 * message refuses the transfer before anything happens, then refreshes the derived registers and
 * carries out the writes and reads, sending four-byte-addressed ones to the ISP. While a loader
 * runs, transfers go to it instead. Public methods that touch state take the mutex, and the
 * private helpers run under it. PowerUp and StartApplication rebuild the registers from the
 * settings, the stored profile and the flash.
 */
#include "virtual/modules/ModuleMcu.h"

#include <algorithm>
#include <set>

#include "virtual/modules/ModuleFirmware.h"

namespace ox::virt {
namespace {

using std::chrono::nanoseconds;

// An inclusive range: {0x3000, 0x3021} covers 0x22 bytes.
struct Range {
  uint32_t first;
  uint32_t last;  // inclusive
};

// A host may address only these bytes; Plan refuses a transfer that touches any other.
constexpr Range kMapped[] = {{0x3000, 0x3021}, {0x3100, 0x318F}, {0x4000, 0x414F},
                             {0x4800, 0x4827}, {0x5000, 0x5051}, {0x5100, 0x513F}};
// The bytes a host write really stores, each inside kMapped; other mapped bytes are acknowledged
// and dropped by WriteOwn.
constexpr Range kWritable[] = {{0x3006, 0x3007}, {0x3100, 0x3129}, {0x3130, 0x3175},
                               {0x3178, 0x3185}, {0x5000, 0x5001}, {0x5034, 0x5035}};

template <size_t N>
bool Contains(const Range (&ranges)[N], uint32_t address) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [address](const Range& r) { return address >= r.first && address <= r.last; });
}

// Every byte from first to first + count - 1 must be mapped: 0x3020 with count 4 reaches 0x3022,
// outside 0x3000..0x3021, so it fails.
bool AllMapped(uint32_t first, size_t count) {
  for (uint32_t address = first; address < first + count; ++address) {
    if (!Contains(kMapped, address)) return false;
  }
  return true;
}

constexpr uint8_t kIspPrefix = 0xF0;  // 0xF000nnnn: AP1302 register nnnn

// Info block.
constexpr uint16_t kFirmwareVersion = 0x3000;
constexpr uint16_t kBootState = 0x3004;
constexpr uint16_t kCheck = 0x3006;  // high byte state, low byte setup (1: start)
constexpr uint16_t kSensorChipId = 0x3008;
constexpr uint16_t kSensorCustomerId = 0x300A;
constexpr uint16_t kBoard = 0x3020;  // high byte board id, low byte MCU kind
// Refresh reports settings.productCheckStatus in kCheck only after this much clock time has passed
// since the check started.
constexpr nanoseconds kCheckDuration = std::chrono::milliseconds(300);

// Control block.
constexpr uint16_t kWidth = 0x3100;
constexpr uint16_t kHeight = 0x3102;
constexpr uint16_t kFormat = 0x3104;
constexpr uint16_t kFrameRate = 0x310A;
constexpr uint16_t kExposureMinimum = 0x310C;
constexpr uint16_t kExposureMaximum = 0x3110;
constexpr uint16_t kExposureMode = 0x3116;
constexpr uint16_t kExposure = 0x3118;
constexpr uint16_t kGain = 0x3124;
constexpr uint16_t kCurrentExposure = 0x312A;
constexpr uint16_t kCurrentGain = 0x312E;
constexpr uint16_t kWorkMode = 0x3176;
constexpr uint16_t kProfileFlag = 0x3178;
constexpr uint16_t kReset = 0x3184;
constexpr uint16_t kTimestamp = 0x3186;
constexpr uint16_t kFrameCount = 0x318E;
constexpr uint16_t kControlsEnd = 0x318F;
// 0x318F - 0x3100 + 1 = 0x90, the snapshot's control size.
static_assert(kControlsEnd - kWidth + 1 == ModuleSnapshot::kControlBytes);
// Bits of kReset that WordWritten acts on and then clears.
constexpr uint16_t kResetTimestamp = 0x0100;
constexpr uint16_t kResetFrameCount = 0x0200;
constexpr uint16_t kManualExposure = 0x0000;
constexpr uint16_t kAutoExposure = 0x000C;
// Reported in auto mode after clamping to the minimum and maximum registers.
constexpr uint32_t kAutoExposureTarget = 20000;  // microseconds
constexpr uint16_t kAutoGain = 2;

// Flash and IMU.
constexpr uint16_t kHeader = 0x4000;
constexpr uint16_t kHeaderEnd = 0x40FF;
// 0x40FF - 0x4000 + 1 = 0x100 bytes of boot data copied into the header window.
static_assert(kHeaderEnd - kHeader + 1 == kBootDataWindow);
constexpr uint16_t kCalibration = 0x4800;
// First byte of a two-byte write that LoaderTransfer takes as the loader's read request.
constexpr uint8_t kPacketHeader = 0x80;
constexpr uint16_t kImuControl = 0x5000;
constexpr uint16_t kImuAcceleration = 0x5002;
constexpr uint16_t kImuRotation = 0x500E;
constexpr uint16_t kImuTemperature = 0x501A;
constexpr uint16_t kImuSensorTime = 0x501E;
constexpr uint16_t kImuSelfTest = 0x5034;
constexpr uint16_t kImuProcessingUnit = 0x5036;

// Power-up values of the control block.
constexpr std::pair<uint16_t, uint16_t> kFactoryControls[] = {
    {0x3108, 0x0000},
    {kFrameRate, 30},
    {0x310C, 0x0000},
    {0x310E, 0x411A},
    {0x3110, 0x0001},
    {0x3112, 0x046A},
    {kExposureMode, kAutoExposure},
    {0x3118, 0x0000},
    {0x311A, 0x8235},
    {kGain, 0x0001},
    {0x3130, 0x1000},
    {0x3136, 0x000F},
    {0x3138, 0x1388},
    {0x313E, 0x1000},
    {0x3144, 0x5000},
    {0x314A, 0x1000},
    {0x3150, 0x2333},
    {0x3156, 0x2000},
    {0x315C, 0x2000},
    {0x3162, 0x0000},
    {0x3164, 0x0000},
    {0x3168, 0x0100},
    {0x316E, 0x0080},
    {0x3170, 0x0080},
    {0x317A, 0x0380},
    {0x317C, 0x0000},
    {0x3180, 0x00E9},
};

}  // namespace

// One message accepted by Plan and the register address it starts at. Reads have dataOffset 0, so
// data.size() - dataOffset is the payload length in both directions.
struct ModuleMcu::Access {
  I2cMessage* message;
  bool isp;
  uint16_t address;
  size_t dataOffset;  // writes: where the data follow the register address
};

// Order matters: memory is sized before the factory controls are written and the profile captured,
// and PowerUp comes last because it reads back the stored profile.
ModuleMcu::ModuleMcu(const ModuleSettings& settings, ModuleClock clock, std::shared_ptr<Imu> imu)
    : settings(settings),
      clock(std::move(clock)),
      imu(std::move(imu)),
      isp(settings.sensor),
      flash(FlashLayoutOf(settings.mcuKind).size),
      loader(flash, settings.loaderPassword, settings.faults.loader),
      nxpLoader(flash, FlashLayoutOf(settings.mcuKind).application, settings.loaderPacketSize,
                this->clock, settings.faults.loader) {
  // A factory-fresh module: its flash holds the factory application and
  // calibration, and a profile of the power-up settings.
  flash.Load(FactoryFlash(settings));
  memory.assign(0x10000, 0);
  LoadFactoryControls();
  // The factory profile is captured from the power-up controls and the ISP as built, before any
  // host write.
  CaptureProfile(factoryProfile,
                 [this](RegisterSpace s, uint16_t a) { return ReadForProfile(s, a); });
  ProfileRecord stored = factoryProfile;
  // The stored record may differ from the factory one: sealed as for older firmware, or all 0xFF
  // like erased flash.
  if (settings.profileRecord == StoredProfile::OlderFirmware) SealAsOlderFirmware(stored);
  if (settings.profileRecord == StoredProfile::Erased) stored.fill(0xFF);
  StoreProfile(stored);
  PowerUp();
}

// The profile is saved before memory is zeroed, because it lives in the same array at
// kProfileAddress, and written back afterwards; its settings are applied over the factory controls
// only when ProfileIntact accepts it.
void ModuleMcu::PowerUp() {
  std::lock_guard lock(mutex);
  const ProfileRecord profile = ProfileLocked();
  std::fill(memory.begin(), memory.end(), 0);
  // Only the low byte of the boot-state word is set.
  memory[kBootState + 1] = settings.bootState;
  PutWord(kSensorChipId, settings.sensor.chipId);
  PutWord(kSensorCustomerId, settings.sensor.customerId);
  LoadFactoryControls();

  isp.HoldInReset(false);
  isp.PowerUp();
  StoreProfile(profile);
  if (ProfileIntact(profile)) {
    ApplyProfile(profile,
                 [this](RegisterSpace s, uint16_t a, uint16_t v) { WriteForProfile(s, a, v); });
  }
  if (imu) imu->PowerUp();
  // Timestamp and frame count start again from this moment.
  timestampBase = lastRefresh = clock();
  frameCount = framePhase = 0;
  bslMode = 0;
  offBus = false;
  // StartApplication also clears loaderRunning, so a power cycle leaves loader mode, matching
  // bslMode reset just above.
  StartApplication();
  pointerSet = pointerInIsp = false;
  pointer = 0;
  checkRunning = false;
  active = settings.active;
}

// Writes width, height and format from settings, then the fixed table, then the MIPI data rate at
// 0x317E; other bytes are left as they are.
void ModuleMcu::LoadFactoryControls() {
  PutWord(kWidth, settings.width);
  PutWord(kHeight, settings.height);
  PutWord(kFormat, settings.pixelCode);
  for (const auto& [address, value] : kFactoryControls) PutWord(address, value);
  PutWord(0x317E, settings.header.mipiDataRate);
}

// Walks the messages with a copy of the register pointer, so a read without its own address goes
// on where the previous message, or the last transfer, stopped. Writing F0 00 12 34 and reading 4
// bytes reads ISP 0x1234; a later bare read goes on at 0x1238. On the first bad message it returns
// false, and the caller drops the partial plan.
bool ModuleMcu::Plan(std::vector<I2cMessage>& messages, std::vector<Access>& plan) const {
  uint32_t at = pointer;
  bool inIsp = pointerInIsp;
  bool set = pointerSet;
  for (I2cMessage& message : messages) {
    if (!message.read) {
      if (message.data.empty()) continue;  // an address probe
      const size_t length = message.data[0] == kIspPrefix ? 4 : 2;
      // A four-byte address needs 0x00 as its second byte, giving the 0xF000nnnn form.
      if (message.data.size() < length || (length == 4 && message.data[1] != 0)) return false;
      inIsp = length == 4;
      // In both forms the last two address bytes are the big-endian register address.
      at = message.data[length - 2] << 8 | message.data[length - 1];
      set = true;
      const size_t count = message.data.size() - length;
      // ISP writes need whole words and an ISP out of reset. Own-register writes need every byte
      // mapped, and an address-only write (count 0) still needs its one address mapped.
      if (inIsp ? (isp.InReset() || count % 2 != 0) : !AllMapped(at, std::max<size_t>(count, 1))) {
        return false;
      }
      plan.push_back({&message, inIsp, static_cast<uint16_t>(at), length});
      at += count;
    } else {
      if (!set || message.data.empty()) return false;
      // An own-register read checks only its first byte; ReadOwn gives 0xFF for any later unmapped
      // byte.
      if (inIsp ? isp.InReset() : !Contains(kMapped, at)) return false;
      plan.push_back({&message, inIsp, static_cast<uint16_t>(at), 0});
      at += message.data.size();
    }
  }
  return true;
}

// Parses the application from flash each time, so flash rewritten by a loader shows its new
// version, board and header once the application starts. When info.runs is false, the calibration
// and header windows read as zeros.
void ModuleMcu::StartApplication() {
  loaderRunning = false;
  const FlashLayout& layout = FlashLayoutOf(settings.mcuKind);
  const ApplicationInfo info = ReadApplication(flash.Bytes(), layout);
  std::copy(info.version.begin(), info.version.end(), memory.begin() + kFirmwareVersion);
  memory[kBoard] = info.boardId;
  memory[kBoard + 1] = info.mcuKind;
  const auto calibration = flash.Bytes().begin() + layout.calibration;
  const auto bootdata = flash.Bytes().begin() + info.bootdataAddress;
  constexpr size_t kHeaderWindow = kHeaderEnd - kHeader + 1;
  if (info.runs) {
    std::copy_n(calibration, kIntrinsicsSize, memory.begin() + kCalibration);
    std::copy_n(bootdata, kHeaderWindow, memory.begin() + kHeader);
  } else {
    std::fill_n(memory.begin() + kCalibration, kIntrinsicsSize, 0);
    std::fill_n(memory.begin() + kHeader, kHeaderWindow, 0);
  }
}

// Both loaders are entered whatever the kind; LoaderTransfer chooses which one answers.
void ModuleMcu::EnterLoader() {
  loaderRunning = true;
  loader.Enter();
  nxpLoader.Enter();
}

// nxpLoader takes exactly one message per transfer: an empty write is an acknowledged probe, and
// an empty read or several messages are refused.
bool ModuleMcu::NxpLoaderTransfer(std::vector<I2cMessage>& messages) {
  if (messages.size() != 1 || messages[0].data.empty()) {
    return messages.size() == 1 && !messages[0].read;  // an address probe
  }
  if (messages[0].read) return nxpLoader.Read(messages[0].data);
  switch (nxpLoader.Receive(messages[0].data)) {
    // offBus stays set until SetBslMode changes the line or PowerUp runs, and Transfer refuses
    // everything meanwhile.
    case NxpBootLoader::Event::DropOffBus: offBus = true; return false;
    case NxpBootLoader::Event::StartApplication: StartApplication(); return true;
    case NxpBootLoader::Event::None: return true;
  }
  return true;
}

// kNxpKind goes to nxpLoader and any kind other than kTiKind is refused. For kTiKind, `loader`
// takes a single write as a packet, a single read as its answer, a read of the mode register, or a
// two-byte header write followed by a read.
bool ModuleMcu::LoaderTransfer(std::vector<I2cMessage>& messages) {
  if (settings.mcuKind == kNxpKind) return NxpLoaderTransfer(messages);
  if (settings.mcuKind != kTiKind) return false;
  if (messages.size() == 1 && !messages[0].read) {
    if (messages[0].data.empty()) return true;  // an address probe
    switch (loader.Receive(messages[0].data)) {
      case TiBootLoader::Event::DropOffBus: offBus = true; return false;
      case TiBootLoader::Event::StartApplication: StartApplication(); return true;
      case TiBootLoader::Event::None: return true;
    }
  }
  I2cMessage* read = nullptr;
  if (messages.size() == 1 && messages[0].read) {
    read = &messages[0];
  } else if (messages.size() == 2 && !messages[0].read && messages[1].read) {
    const std::vector<uint8_t>& address = messages[0].data;
    // The mode register is answered here with kModeValue; `loader` is not involved.
    if (address.size() == 1 && address[0] == TiBootLoader::kModeRegister) {
      if (messages[1].data.size() != 1) return false;
      messages[1].data[0] = TiBootLoader::kModeValue;
      return true;
    }
    // A bridge sends the packet's first two bytes as a register address
    // ahead of reading the answer; the loader takes them as a read request.
    if (address.size() != 2 || address[0] != kPacketHeader) return false;
    read = &messages[1];
  }
  // Any other shape, or an empty read, is refused.
  return read && !read->data.empty() && loader.Read(read->data);
}

uint8_t ModuleMcu::LoaderAddress() const {
  // Only a kNxpKind part answers at an address of its own; 0 means the loader takes over kAddress.
  return settings.mcuKind == kNxpKind ? settings.loaderAddress : 0;
}

bool ModuleMcu::LoaderAddressTransfer(std::vector<I2cMessage>& messages) {
  std::lock_guard lock(mutex);
  // Refused unless a loader runs and is still on the bus.
  return !offBus && loaderRunning && LoaderTransfer(messages);
}

bool ModuleLoaderPort::Transfer(std::vector<I2cMessage>& messages) {
  return controller->LoaderAddressTransfer(messages);
}

bool ModuleMcu::Transfer(std::vector<I2cMessage>& messages) {
  std::lock_guard lock(mutex);
  if (offBus) return false;
  // While a loader runs, kAddress reaches it only when it has no address of its own; otherwise
  // kAddress stops answering.
  if (loaderRunning) return LoaderAddress() == 0 && LoaderTransfer(messages);
  std::vector<Access> plan;
  // Every message is checked before any is carried out, so a refused transfer changes no register.
  if (!Plan(messages, plan)) return false;
  // Refreshing before the writes brings lastRefresh up to now, so a kReset that zeroes the frame
  // count doesn't later count frames from before the reset.
  Refresh(clock());
  for (const Access& access : plan) {
    std::vector<uint8_t>& data = access.message->data;
    if (!access.message->read) {
      const size_t count = data.size() - access.dataOffset;
      if (access.isp) {
        // Each byte pair is one big-endian word; i steps by 2, so ISP register addresses go up by
        // 2 per word.
        for (size_t i = 0; i < count; i += 2) {
          isp.Write(static_cast<uint16_t>(access.address + i),
                    static_cast<uint16_t>(data[access.dataOffset + i] << 8 |
                                          data[access.dataOffset + i + 1]));
        }
      } else {
        WriteOwn(access.address, data.data() + access.dataOffset, count);
      }
    } else if (access.isp) {
      // Each register is read once: polling a status word moves the ISP on.
      for (size_t i = 0; i < data.size(); i += 2) {
        const uint16_t word = isp.Read(static_cast<uint16_t>(access.address + i));
        data[i] = static_cast<uint8_t>(word >> 8);
        // An odd-length read gets only the high byte of its last word.
        if (i + 1 < data.size()) data[i + 1] = static_cast<uint8_t>(word);
      }
    } else {
      // Refreshed again before each own-register read, so a read after a write in the same
      // transfer sees its effects, such as a restarted timestamp.
      Refresh(clock());
      ReadOwn(access.address, data.data(), data.size());
    }
    // Address plus payload length for writes, plus bytes read for reads; it wraps at 16 bits.
    pointer = static_cast<uint16_t>(access.address + data.size() - access.dataOffset);
    pointerInIsp = access.isp;
    pointerSet = true;
  }
  return true;
}

// Stores only writable bytes, then calls WordWritten once per even-aligned word touched, after all
// bytes are in place, so a word sent as two bytes is handled with both halves. Writing 3 bytes at
// 0x3006 stores 0x3006 and 0x3007, drops 0x3008, and handles only word 0x3006.
void ModuleMcu::WriteOwn(uint16_t address, const uint8_t* data, size_t count) {
  std::set<uint16_t> words;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t at = static_cast<uint16_t>(address + i);
    if (!Contains(kWritable, at)) continue;
    memory[at] = data[i];
    words.insert(at & 0xFFFE);
  }
  for (uint16_t word : words) WordWritten(word);
}

void ModuleMcu::ReadOwn(uint16_t address, uint8_t* data, size_t count) const {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t at = address + i;
    data[i] = at < memory.size() && Contains(kMapped, at) ? memory[at] : 0xFF;
  }
}

void ModuleMcu::WordWritten(uint16_t address) {
  const uint16_t value = GetWord(address);
  switch (address) {
    case kCheck:
      // Only a setup byte of 1 starts the check. The state byte reads 0x01 until Refresh replaces
      // the word once kCheckDuration has passed.
      if ((value & 0xFF) == 1) {
        checkRunning = true;
        checkStarted = clock();
        memory[kCheck] = 0x01;
      }
      break;
    // The flag is the high byte; this runs for word 0x3178 whichever of its bytes was written.
    case kProfileFlag: SetProfileFlagLocked(static_cast<uint8_t>(value >> 8)); break;
    case kReset:
      // The reset bits clear themselves; a module in standby ignores them.
      if (active && (value & kResetTimestamp)) timestampBase = clock();
      if (active && (value & kResetFrameCount)) frameCount = framePhase = 0;
      PutWord(kReset, value & ~(kResetTimestamp | kResetFrameCount));
      break;
    case kImuControl:
      if (imu) imu->Control(value);
      break;
    case kImuSelfTest:
      if (imu) imu->SetSelfTest(static_cast<uint8_t>(value));
      break;
    default: break;
  }
}

// Rebuilds every derived register from the clock, the controls and the IMU. framePhase gains
// elapsed nanoseconds times the frame rate, and each 1e9 makes a frame: at 30 fps, 50 ms adds
// 1.5e9, counting one frame and carrying 0.5e9.
void ModuleMcu::Refresh(nanoseconds now) {
  if (active && now > lastRefresh) {
    // Only the low byte of kFrameRate is used as the rate.
    framePhase += static_cast<uint64_t>((now - lastRefresh).count()) * memory[kFrameRate + 1];
    frameCount += framePhase / 1000000000;
    framePhase %= 1000000000;
  }
  // lastRefresh never moves back, and it still moves in standby, so time in standby is never
  // counted later as frames.
  lastRefresh = std::max(lastRefresh, now);

  const nanoseconds elapsed = now - timestampBase;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // The fraction of a second in units of 1/2^32: 0.5 s gives 0x80000000, reported as words 0x8000
  // and 0x0000.
  const uint64_t fraction = (static_cast<uint64_t>((elapsed - seconds).count()) << 32) / 1000000000;
  PutWord(kTimestamp, static_cast<uint16_t>(seconds.count() >> 16));
  PutWord(kTimestamp + 2, static_cast<uint16_t>(seconds.count()));
  PutWord(kTimestamp + 4, static_cast<uint16_t>(fraction >> 16));
  PutWord(kTimestamp + 6, static_cast<uint16_t>(fraction));
  // The low 8 bits of the count go in the high byte: a count of 300 reads 0x2C00.
  PutWord(kFrameCount, static_cast<uint16_t>((frameCount & 0xFF) << 8));

  const uint16_t mode = GetWord(kExposureMode);
  const uint32_t lowest = GetLong(kExposureMinimum);
  const uint32_t highest = GetLong(kExposureMaximum);
  // In auto mode the target is clamped: the factory minimum 16666 and maximum 66666 leave 20000 as
  // it is. Every other mode reports the written exposure.
  const uint32_t exposure = mode == kAutoExposure
                                ? std::min(std::max(kAutoExposureTarget, lowest), highest)
                                : GetLong(kExposure);
  PutWord(kCurrentExposure, static_cast<uint16_t>(exposure >> 16));
  PutWord(kCurrentExposure + 2, static_cast<uint16_t>(exposure));
  // Gain follows the written low byte only in kManualExposure mode; every other mode reports
  // kAutoGain.
  PutWord(kCurrentGain, mode == kManualExposure ? memory[kGain + 1] : kAutoGain);
  PutWord(kWorkMode, active ? 0x0100 : 0x0000);
  // The result appears only at a refresh after kCheckDuration; until then the word stays as
  // WordWritten left it.
  if (checkRunning && now - checkStarted >= kCheckDuration) {
    PutWord(kCheck, settings.productCheckStatus);
    checkRunning = false;
  }
  // The high byte of kProfileFlag mirrors profile byte 0, the flag SetProfileFlagLocked stored.
  memory[kProfileFlag] = memory[kProfileAddress];

  // Without an IMU the block keeps the zeros PowerUp wrote.
  if (!imu) return;
  PutWord(kImuControl, imu->Status());
  const MotionSample sample = imu->Sample();
  for (int axis = 0; axis < 3; ++axis) {
    // Each axis has a 4-byte slot, and only its low word is written.
    PutWord(kImuAcceleration + 4 * axis + 2, static_cast<uint16_t>(sample.acceleration[axis]));
    PutWord(kImuRotation + 4 * axis + 2, static_cast<uint16_t>(sample.rotation[axis]));
  }
  PutWord(kImuTemperature + 2, static_cast<uint16_t>(sample.temperature));
  PutWord(kImuSensorTime, static_cast<uint16_t>(sample.sensorTime >> 16));
  PutWord(kImuSensorTime + 2, static_cast<uint16_t>(sample.sensorTime));
  const std::array<uint8_t, 28> unit = imu->ProcessingUnit();
  std::copy(unit.begin(), unit.end(), memory.begin() + kImuProcessingUnit);
}

void ModuleMcu::SetProfileFlag(uint8_t flag) {
  std::lock_guard lock(mutex);
  SetProfileFlagLocked(flag);
}

// Flag 1 captures the current settings, 2 takes the factory profile, and any other value keeps the
// stored record. Then byte 0 becomes the flag, and the record is resealed and stored.
void ModuleMcu::SetProfileFlagLocked(uint8_t flag) {
  ProfileRecord record = ProfileLocked();
  if (flag == 1) {
    CaptureProfile(record, [this](RegisterSpace s, uint16_t a) { return ReadForProfile(s, a); });
  } else if (flag == 2) {
    record = factoryProfile;
  }
  record[0] = flag;
  SealProfile(record);
  StoreProfile(record);
}

// Setting the mode it already has returns early, so only a real change of the line clears offBus.
void ModuleMcu::SetBslMode(uint8_t mode) {
  std::lock_guard lock(mutex);
  if (mode == bslMode) return;
  bslMode = mode;
  offBus = false;
  if (mode != 0) {
    EnterLoader();
  } else if (loaderRunning) {
    StartApplication();
  }
}

uint8_t ModuleMcu::BslMode() const {
  std::lock_guard lock(mutex);
  return bslMode;
}

void ModuleMcu::HoldIspInReset(bool held) {
  std::lock_guard lock(mutex);
  isp.HoldInReset(held);
}

void ModuleMcu::SetActive(bool on) {
  std::lock_guard lock(mutex);
  // Refreshing first counts frames up to now under the old state, so switching neither loses
  // running time nor counts standby time.
  Refresh(clock());
  active = on;
}

void ModuleMcu::SetStreamFormat(uint16_t width, uint16_t height, uint8_t pixelCode) {
  std::lock_guard lock(mutex);
  PutWord(kWidth, width);
  PutWord(kHeight, height);
  PutWord(kFormat, pixelCode);
}

// Refreshes first so that the derived registers are current; unmapped bytes read 0xFF.
std::vector<uint8_t> ModuleMcu::Peek(uint16_t address, size_t count) {
  std::lock_guard lock(mutex);
  Refresh(clock());
  std::vector<uint8_t> bytes(count);
  ReadOwn(address, bytes.data(), count);
  return bytes;
}

// Big-endian, as the register words are.
uint16_t ModuleMcu::Word(uint16_t address) {
  const std::vector<uint8_t> bytes = Peek(address, 2);
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

ModuleSnapshot ModuleMcu::Snapshot() const {
  std::lock_guard lock(mutex);
  ModuleSnapshot snapshot;
  // Only what a host can write is kept; the registers the module works out
  // itself (timestamp, frame counter, current exposure) are left as zeros,
  // so that reading them changes nothing that needs keeping.
  snapshot.controls.assign(memory.begin() + kWidth, memory.begin() + kControlsEnd + 1);
  for (size_t i = 0; i < snapshot.controls.size(); ++i) {
    if (!Contains(kWritable, kWidth + i)) snapshot.controls[i] = 0;
  }
  snapshot.profile = ProfileLocked();
  snapshot.isp = isp.Registers();
  snapshot.sensor = isp.Sensor().Registers();
  snapshot.sensorStandby = isp.Sensor().Standby();
  snapshot.bslMode = bslMode;
  snapshot.loaderRunning = loaderRunning;
  snapshot.loaderUnlocked = loader.Unlocked();
  snapshot.flashGeneration = flashGeneration;
  if (imu) {
    snapshot.imuControl = imu->ControlWord();
    snapshot.imuSelfTest = imu->SelfTest();
  }
  return snapshot;
}

// Takes back only writable control bytes, at most 0x90 of them, and a shorter vector leaves the
// rest. Loader state comes back by entering the loaders and then setting the lock; otherwise the
// application restarts from flash.
void ModuleMcu::Restore(const ModuleSnapshot& snapshot) {
  std::lock_guard lock(mutex);
  Refresh(clock());
  for (size_t i = 0; i < snapshot.controls.size() && kWidth + i <= kControlsEnd; ++i) {
    if (Contains(kWritable, kWidth + i)) memory[kWidth + i] = snapshot.controls[i];
  }
  StoreProfile(snapshot.profile);
  isp.Restore(snapshot.isp, snapshot.sensor, snapshot.sensorStandby);
  bslMode = snapshot.bslMode;
  flashGeneration = snapshot.flashGeneration;
  if (snapshot.loaderRunning) {
    EnterLoader();
    loader.SetUnlocked(snapshot.loaderUnlocked);
  } else {
    StartApplication();
  }
  if (imu) {
    imu->Control(snapshot.imuControl);
    imu->SetSelfTest(snapshot.imuSelfTest);
  }
}

std::vector<uint8_t> ModuleMcu::FlashBytes() const {
  std::lock_guard lock(mutex);
  return flash.Bytes();
}

// A flash of another size is refused with no change. The application rereads flash at once only
// when no loader runs.
bool ModuleMcu::LoadFlash(const std::vector<uint8_t>& contents) {
  std::lock_guard lock(mutex);
  if (!flash.Load(contents)) return false;
  if (!loaderRunning) StartApplication();
  return true;
}

bool ModuleMcu::TakeFlashChanges(uint32_t& first, uint32_t& last) {
  std::lock_guard lock(mutex);
  if (!flash.TakeChanges(first, last)) return false;
  // The generation moves only when there was a change to take.
  ++flashGeneration;
  return true;
}

uint64_t ModuleMcu::FlashGeneration() const {
  std::lock_guard lock(mutex);
  return flashGeneration;
}

bool ModuleMcu::LoaderRunning() const {
  std::lock_guard lock(mutex);
  return loaderRunning;
}

ProfileRecord ModuleMcu::Profile() const {
  std::lock_guard lock(mutex);
  return ProfileLocked();
}

uint16_t ModuleMcu::IspRegister(uint16_t address) const {
  std::lock_guard lock(mutex);
  return isp.Peek(address);
}

std::map<uint16_t, uint16_t> ModuleMcu::SensorRegisters() const {
  std::lock_guard lock(mutex);
  return isp.Sensor().Registers();
}

void ModuleMcu::SetIspTransferStuck(bool stuck) {
  std::lock_guard lock(mutex);
  isp.SetTransferStuck(stuck);
}

// The record lives in the register array at kProfileAddress, which is why PowerUp saves it before
// zeroing memory.
ProfileRecord ModuleMcu::ProfileLocked() const {
  ProfileRecord record{};
  std::copy_n(memory.begin() + kProfileAddress, kProfileSize, record.begin());
  return record;
}

void ModuleMcu::StoreProfile(const ProfileRecord& record) {
  std::copy(record.begin(), record.end(), memory.begin() + kProfileAddress);
}

// Own registers are read as big-endian words, ISP registers through Peek.
uint16_t ModuleMcu::ReadForProfile(RegisterSpace space, uint16_t address) const {
  return space == RegisterSpace::Isp ? isp.Peek(address) : GetWord(address);
}

void ModuleMcu::WriteForProfile(RegisterSpace space, uint16_t address, uint16_t value) {
  if (space == RegisterSpace::Isp) {
    isp.Write(address, value);
  } else {
    PutWord(address, value);
  }
}

// High byte at the even address: 0x1234 at 0x3100 stores 0x12, then 0x34 at 0x3101.
void ModuleMcu::PutWord(uint16_t address, uint16_t value) {
  memory[address] = static_cast<uint8_t>(value >> 8);
  memory[address + 1] = static_cast<uint8_t>(value);
}

uint16_t ModuleMcu::GetWord(uint16_t address) const {
  return static_cast<uint16_t>(memory[address] << 8 | memory[address + 1]);
}

// High word first: words 0x0001 and 0x046A give 0x0001046A.
uint32_t ModuleMcu::GetLong(uint16_t address) const {
  return uint32_t{GetWord(address)} << 16 | GetWord(address + 2);
}

}  // namespace ox::virt
