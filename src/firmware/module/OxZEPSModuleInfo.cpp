// What the module microcontroller reports: its firmware version and part,
// the product its sensor check names, the lens intrinsics it holds.
#include <array>
#include <chrono>

#include "camera/OxOrvaneCamera.h"
#include "camera/isp/OxISPTables.h"
#include "common/ByteOrder.h"
#include "firmware/module/OxZEPSFirmwareUpgrade.h"
#include "formats/Intrinsics.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"

using namespace std::chrono_literals;

namespace {

// Four bytes, each printed as a two-digit decimal field of the version string.
constexpr uint16_t kFirmwareVersion = 0x3000;
constexpr uint16_t kCheck = 0x3006;  // high byte state, low byte setup
constexpr uint16_t kSensorChipId = 0x3008;
constexpr uint16_t kSensorCustomerId = 0x300A;
constexpr uint16_t kBoard = 0x3020;  // high byte board id, low byte part

// The check gets one 500 ms start wait, then up to 19 reads 200 ms apart with no wait after the
// last, so it has 0.5 + 18 × 0.2 = 4.1 s before it fails.
constexpr auto kCheckStartWait = 500ms;
constexpr auto kCheckPollWait = 200ms;
constexpr int kCheckPolls = 19;

// The IMU of ZEPM boards, on the module's own bus.
constexpr uint8_t kImuAddress = 0x6A;
constexpr uint8_t kImuIdRegister = 0x0F;
constexpr uint8_t kImuId = 0x22;

// The intrinsics registers, read one group at a time as the firmware
// serves them; each failure names its group.
struct IntrinsicsGroup {
  uint16_t reg;
  uint16_t size;
  const char* name;
};
// The groups are read in this order into one buffer at running offsets 0, 4, 12, 20 and 32, 40
// bytes in all. Their order and sizes must therefore match the layout DecodeIntrinsics reads.
constexpr IntrinsicsGroup kIntrinsicsGroups[] = {
    {0x4800, 4, "resolution"},           {0x4804, 8, "focal length"},
    {0x480C, 8, "principal point"},      {0x4814, 12, "radial dist coef"},
    {0x4820, 8, "tangential dist coef"},
};

}  // namespace

int OxZEPSFirmwareUpgrade::GetMCUType(OX_MCU_TYPE& type) {
  std::array<uint8_t, 2> board{};
  // A failed read returns -1 and leaves `type` as it was. Only the low byte, the part, picks the
  // type: 0 is TI, 1 is NXP, and any other value is unsupported.
  if (registers.ReadBytes(kBoard, board.size(), board.data()) != 0) return -1;
  switch (board[1]) {
    case 0: type = OX_MCU_TYPE_TI; break;
    case 1: type = OX_MCU_TYPE_NXP; break;
    default: type = OX_MCU_TYPE_UNSUPPORTED; break;
  }
  return 0;
}

int OxZEPSFirmwareUpgrade::GetZEPSFirmwareVersion(std::string& version) {
  std::array<uint8_t, 4> bytes{};
  const int read = registers.ReadBytes(kFirmwareVersion, bytes.size(), bytes.data());
  if (read != 0) bytes = {};
  version = fmt::format("{:02d}.{:02d}.{:02d}.{:02d}", bytes[0], bytes[1], bytes[2], bytes[3]);
  return read == 0 ? 0 : -1;
}

int OxZEPSFirmwareUpgrade::CheckProduct(std::string& product, std::string& color) {
  const auto wait = [](std::chrono::nanoseconds duration) {
    ox::platform::Current().SleepFor(duration);
  };
  const std::array<uint8_t, 2> start{0x00, 0x01};  // state 0, setup 1: run the check
  if (camera.GenericI2CWrite(slave, 2, kCheck, start.size(), start.data()) != 0) return -1;
  wait(kCheckStartWait);
  std::array<uint8_t, 2> status{0xFF, 0xFF};
  for (int poll = 1;; ++poll) {
    // Each poll first resets the status to 0xFFFF, and the read's result is not checked. A failed
    // read therefore counts as "not finished" rather than as the 0x0000 that ends the loop.
    status = {0xFF, 0xFF};
    registers.ReadBytes(kCheck, status.size(), status.data());
    OX_DEBUG("Check SID SID status: 0x{:02x}{:02x}", status[0], status[1]);
    if (status[0] == 0 && status[1] == 0) break;
    if (poll == kCheckPolls) {
      OX_ERROR("Check SID status fail, error = 0x{:02x}{:02x}", status[0], status[1]);
      return -1;
    }
    wait(kCheckPollWait);
  }
  uint16_t chipId = 0;
  uint16_t customerId = 0;
  if (registers.ReadWord(kSensorChipId, chipId) != 0 ||
      registers.ReadWord(kSensorCustomerId, customerId) != 0) {
    OX_ERROR("Failed to read the sensor ids.");
    return -1;
  }
  OX_DEBUG("Sensor chip ID: 0x{:04x}", chipId);
  OX_DEBUG("Sensor customer ID: 0x{:04x}", customerId);
  // An unknown chip id fails the check. An unknown customer id does not; it falls back to colour
  // "C" below.
  const auto base = SensorProductMap.find(chipId);
  if (base == SensorProductMap.end()) {
    OX_ERROR("Unknown sensor chip");
    return -1;
  }
  const auto colour = CustomerColorMap.find(customerId);
  std::array<uint8_t, 2> board{};
  if (registers.ReadBytes(kBoard, board.size(), board.data()) != 0) {
    OX_ERROR("Failed to read the board variant.");
    return -1;
  }
  std::string family = "ZEPS-";
  // A low byte of 0 (the TI part) always means ZEPS. For any other part, the IMU on the module's
  // bus tells ZEPM from ZEPS. A failed IMU read counts as no IMU.
  if (board[1] == 0) {
    OX_DEBUG("The board is ZEPS_T (ID: 0x{:02x})", board[0]);
  } else {
    uint8_t imu = 0;
    const bool read = camera.GenericI2CRead(kImuAddress, 1, kImuIdRegister, 1, &imu) == 0;
    OX_DEBUG("IMU chip ID: 0x{:02x}", imu);
    if (read && imu == kImuId) {
      OX_DEBUG("IMU exists, the board is ZEPM_N (ID: 0x{:02x})", board[0]);
      family = "ZEPM-";
    } else {
      OX_DEBUG("IMU doesn't exist, the board is ZEPS_N (ID: 0x{:02x})", board[0]);
    }
  }
  // The product is the family prefix plus the name mapped from the chip id, e.g. "ZEPM-" followed
  // by that name.
  product = family + base->second;
  color = colour == CustomerColorMap.end() ? "C" : colour->second;
  return 0;
}

int OxZEPSFirmwareUpgrade::GetIntrinsics(OxIntrinsics& intrinsics) {
  ox::formats::IntrinsicsBytes bytes{};
  size_t offset = 0;
  for (const IntrinsicsGroup& group : kIntrinsicsGroups) {
    if (registers.ReadBytes(group.reg, group.size, bytes.data() + offset) != 0) {
      OX_ERROR("Failed to read {} information.", group.name);
      return -1;
    }
    offset += group.size;
  }
  ox::formats::DecodeIntrinsics(bytes, intrinsics);
  // `valid` is set only once every group has been read; a failure returns before decoding.
  intrinsics.valid = 1;
  return 0;
}
