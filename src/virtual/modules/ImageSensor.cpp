#include "virtual/modules/ImageSensor.h"

namespace ox::virt {
namespace {

// Fuse read-out: the OTP block is powered by 0x304C and read into its
// registers by the command word in 0x304A.
constexpr uint16_t kOtpPower = 0x304C;
constexpr uint16_t kOtpCommand = 0x304A;
constexpr uint16_t kOtpPowerOn = 0x0100;
constexpr uint16_t kOtpReadCommand = 0x0210;
constexpr int kFuseWords = 8;

}  // namespace

ImageSensor::ImageSensor(const SensorSettings& settings) : settings(settings) {
  PowerUp();
}

void ImageSensor::PowerUp() {
  registers.clear();
  standby = settings.standby;
}

void ImageSensor::Restore(const std::map<uint16_t, uint16_t>& saved, bool asleep) {
  registers = saved;
  standby = asleep;
}

uint16_t ImageSensor::FuseBase() const {
  // The AR0821 and AR0822 keep their fuse words lower than the rest of the family.
  return settings.chipId == 0x2557 || settings.chipId == 0x0F56 ? 0x34C0 : 0x3800;
}

bool ImageSensor::FuseReadable() const {
  auto power = registers.find(kOtpPower);
  auto command = registers.find(kOtpCommand);
  return power != registers.end() && power->second == kOtpPowerOn && command != registers.end() &&
         command->second == kOtpReadCommand;
}

uint16_t ImageSensor::Read(uint16_t address) const {
  if (address == kChipIdRegister) return settings.chipId;
  const uint16_t base = FuseBase();
  if (address >= base && address < base + 2 * kFuseWords && (address - base) % 2 == 0) {
    if (!FuseReadable()) return 0;
    // The highest fuse word holds the first two bytes of the ID's text.
    const int index = 14 - (address - base);
    return static_cast<uint16_t>(settings.fuseId[index] << 8 | settings.fuseId[index + 1]);
  }
  auto found = registers.find(address);
  return found == registers.end() ? 0 : found->second;
}

void ImageSensor::Write(uint16_t address, uint16_t value) {
  if (address == kChipIdRegister) return;
  registers[address] = value;
}

}  // namespace ox::virt
