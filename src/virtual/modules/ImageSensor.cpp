#include "virtual/modules/ImageSensor.h"

namespace ox::virt {
namespace {

// Fuse read-out: 0x304C selects the fuse record, and the read command
// written to 0x304A copies it into the fuse registers. The command register
// then reports the read as done (bit 5) and, when the record selected was
// the ID's, as successful (bit 6); a command before the record is selected
// reads nothing.
constexpr uint16_t kOtpRecord = 0x304C;
constexpr uint16_t kOtpControl = 0x304A;
constexpr uint16_t kOtpIdRecord = 0x0100;
constexpr uint16_t kOtpReadCommand = 0x0210;
constexpr uint16_t kOtpReadDone = 0x0020;
constexpr uint16_t kOtpReadSucceeded = 0x0040;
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
  auto control = registers.find(kOtpControl);
  return control != registers.end() && (control->second & kOtpReadSucceeded) != 0;
}

uint16_t ImageSensor::Read(uint16_t address) const {
  if (address == kChipIdRegister) return settings.answeredChipId.value_or(settings.chipId);
  if (address == kCustomerIdRegister) return settings.customerId;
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
  if (address == kChipIdRegister || address == kCustomerIdRegister) return;
  if (address == kOtpControl && value == kOtpReadCommand) {
    auto record = registers.find(kOtpRecord);
    const bool idRecord = record != registers.end() && record->second == kOtpIdRecord;
    value |= kOtpReadDone | (idRecord ? kOtpReadSucceeded : 0);
  }
  registers[address] = value;
}

}  // namespace ox::virt
