#include "camera/module/OxAP1302Sensor.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>

#include "camera/OxOrvaneCamera.h"
#include "camera/isp/OxISPTables.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"

namespace {

constexpr uint16_t kIspChipId = 0x0000;

// The ISP's sensor transfer engine. A read delivers the sensor's word into
// 0x60A4, the register that names the sensor of a write.
constexpr uint16_t kTransferSetup = 0x60A8;
constexpr uint16_t kTransferLength = 0x60AA;  // data bytes
constexpr uint16_t kTransferReadSid = 0x60A0;
constexpr uint16_t kTransferWord = 0x60A2;      // value written / register read
constexpr uint16_t kTransferWriteSid = 0x60A4;  // sensor written / word read
constexpr uint16_t kTransferTarget = 0x60A6;    // register written / where the word goes
constexpr uint16_t kTransferControl = 0x60AC;   // start command; status while it runs
constexpr uint16_t kTransferBusy = 0x0007;      // status bits of a transfer still running
constexpr uint16_t kReadSidTag = 0x0300;
constexpr uint16_t kWriteSidTag = 0xF300;
constexpr uint16_t kStartRead = 0x6032;
constexpr uint16_t kStartWrite = 0x0301;
constexpr uint16_t kWordBytes = 2;
constexpr int kWriteStatusReadings = 20;
constexpr int kReadStatusReadings = 21;

// The sensor's standby, as the ISP drives it.
constexpr uint16_t kSensorStandby = 0x601A;
constexpr uint16_t kStandbyBit = 0x0200;
constexpr uint16_t kWakeSensor = 0x0380;
constexpr int kWakeReadings = 10;
constexpr auto kWakePoll = std::chrono::milliseconds(5);

constexpr int kIspIdReadings = 50;
constexpr auto kIspIdPoll = std::chrono::milliseconds(10);
constexpr auto kSensorSettle = std::chrono::milliseconds(500);

// The sensor behind the ISP: where it may answer, its chip id, and its
// fuse (OTP) block, powered by 0x304C and read out by the command in 0x304A.
constexpr uint16_t kSensorSids[] = {0x20, 0x6C, 0x6E};
constexpr uint16_t kSensorChipId = 0x3000;
constexpr uint16_t kOtpPower = 0x304C;
constexpr uint16_t kOtpPowerOn = 0x0100;
constexpr uint16_t kOtpCommand = 0x304A;
constexpr uint16_t kOtpRead = 0x0210;
constexpr int kFuseWords = 8;
constexpr uint16_t kUntrustedFixChecksum = 0xFFFF;  // a header never written

// The AR0821 and AR0822 keep their fuse words lower than the rest of the family.
uint16_t FuseBase(uint16_t chipId) {
  auto product = SensorProductMap.find(chipId);
  const bool low = product != SensorProductMap.end() &&
                   (product->second == "AR0821" || product->second == "AR0822");
  return low ? 0x34C0 : 0x3800;
}

void Sleep(std::chrono::nanoseconds duration) {
  ox::platform::Current().SleepFor(duration);
}

}  // namespace

const std::string& OxAP1302Sensor::Name() const {
  return camera->Info().deviceName;
}

bool OxAP1302Sensor::WaitForIdle(const char* operation, TransferStage stage, int readings,
                                 bool logReadings) {
  const bool before = stage == TransferStage::BeforeTransfer;
  for (int i = 0; i < readings; ++i) {
    uint16_t status = 0;
    // A status that could not be read is no sign that the engine is idle.
    if (camera->AP1302I2CRead(kTransferControl, status) != 0) continue;
    if (logReadings && before) {
      OX_DEBUG_PLAIN("{}: {} I2C BUS 1 Check Addr:0x{:x}, Data:0x{:x}", Name(), operation,
                     kTransferControl, status);
    } else if (logReadings) {
      OX_DEBUG_PLAIN("{}: {} Check Status Addr:0x{:x}, Data:0x{:x}", Name(), operation,
                     kTransferControl, status);
    }
    if ((status & kTransferBusy) == 0) return true;
  }
  if (before) {
    OX_ERROR_PLAIN("{}: {} I2C BUS 1 Check Fail!", Name(), operation);
  } else {
    OX_ERROR_PLAIN("{}: {} Check Status Fail!", Name(), operation);
  }
  return false;
}

bool OxAP1302Sensor::WriteIsp(const char* operation, std::initializer_list<IspWrite> writes) {
  for (const IspWrite& write : writes) {
    // A transfer started over a register left as it was would reach the
    // wrong sensor register, or carry the wrong value.
    if (camera->AP1302I2CWrite(write.reg, write.value) != 0) {
      OX_ERROR_PLAIN("{}: {} Write ISP Register 0x{:x} Fail!", Name(), operation, write.reg);
      return false;
    }
  }
  return true;
}

bool OxAP1302Sensor::CheckIsp(const char* operation) {
  uint16_t id = 0;
  if (camera->AP1302I2CRead(kIspChipId, id) != 0) {
    OX_ERROR_PLAIN("{}: {} Check ISP ID Fail!", Name(), operation);
    return false;
  }
  OX_DEBUG_PLAIN("{}: {} ISP IS WORKING! ISP_ID:0x{:x}", Name(), operation, id);
  return true;
}

int OxAP1302Sensor::AP1302SensorRegisterWrite(uint16_t sid, uint16_t reg, uint16_t value) {
  const char* operation = __func__;
  if (!WaitForIdle(operation, TransferStage::BeforeTransfer, kWriteStatusReadings, false) ||
      !WriteIsp(operation, {{kTransferSetup, 0},
                            {kTransferLength, kWordBytes},
                            {kTransferReadSid, 0},
                            {kTransferWord, value},
                            {kTransferWriteSid, static_cast<uint16_t>(kWriteSidTag | sid)},
                            {kTransferTarget, reg},
                            {kTransferControl, kStartWrite}}) ||
      !WaitForIdle(operation, TransferStage::AfterStart, kWriteStatusReadings, false)) {
    return -1;
  }
  OX_DEBUG_PLAIN("{}: {} AdvWriteSensorRegister Success. Sensor Reg=0x{:x}, Data=0x{:x}", Name(),
                 operation, reg, value);
  return 0;
}

int OxAP1302Sensor::AP1302SensorRegisterRead(uint16_t sid, uint16_t reg, uint16_t& value) {
  const char* operation = __func__;
  OX_DEBUG_PLAIN("{}: {} Sen_SID:0x{:x}, Sen_AddrReg:0x{:x}", Name(), operation, sid, reg);
  if (!CheckIsp(operation) ||
      !WaitForIdle(operation, TransferStage::BeforeTransfer, kReadStatusReadings, true) ||
      !WriteIsp(operation, {{kTransferSetup, 0},
                            {kTransferLength, kWordBytes},
                            {kTransferReadSid, static_cast<uint16_t>(kReadSidTag | sid)},
                            {kTransferWord, reg},
                            {kTransferWriteSid, 0},
                            {kTransferTarget, kTransferWriteSid},
                            {kTransferControl, kStartRead}}) ||
      !CheckIsp(operation) ||
      !WaitForIdle(operation, TransferStage::AfterStart, kReadStatusReadings, true)) {
    return -1;
  }
  uint16_t word = 0;
  // The word is in the ISP only; a failed read of it is no value at all.
  if (camera->AP1302I2CRead(kTransferWriteSid, word) != 0) {
    OX_ERROR_PLAIN("{}: {} Read ISP Register 0x{:x} Fail!", Name(), operation, kTransferWriteSid);
    return -1;
  }
  value = word;
  return 0;
}

bool OxAP1302Sensor::UniqueIdFromHeader(const char* operation, std::string& uid) {
  uint8_t version = 0;
  if (camera->GetHeaderVersion(version) != 0 || version != 3) return false;
  OX_DEBUG_PLAIN("{}: {} Check Header V3 SUCCESS!", Name(), operation);
  auto header = std::make_unique<OxHeaderV3>();
  const bool read = camera->GetBootdataHeaderV3(header) == 0;
  // Copied out of the packed record before it is formatted (by reference).
  const uint16_t fixChecksum = header ? header->FixChecksum : 0;
  if (!read || fixChecksum == kUntrustedFixChecksum) {
    OX_WARN_PLAIN("{}: {} Check Header V3 Fix Checksum Fail: 0x{:x}", Name(), operation,
                  fixChecksum);
    return false;
  }
  std::string text;
  for (const uint8_t byte : header->SensorFuseID) text += fmt::format("{:02X}", byte);
  uid = text;
  OX_DEBUG_PLAIN("{}: {} Get Header V3 Fuse ID: {}", Name(), operation, uid);
  return true;
}

bool OxAP1302Sensor::WaitForIspId(const char* operation) {
  for (int i = 0; i < kIspIdReadings; ++i) {
    uint16_t id = 0;
    if (camera->AP1302I2CRead(kIspChipId, id) == 0) {
      OX_DEBUG_PLAIN("{}: {} Check ISP ID Success! ISP ID: 0x{:x}", Name(), operation, id);
      return true;
    }
    if (i + 1 < kIspIdReadings) Sleep(kIspIdPoll);
  }
  OX_ERROR_PLAIN("{}: {} Check ISP ID Fail!", Name(), operation);
  return false;
}

// The sensor may be in standby; a sensor that does not wake is still asked
// for its ID, and the reads tell whether it answers.
void OxAP1302Sensor::WakeSensor(const char* operation) {
  uint16_t standby = 0;
  if (camera->AP1302I2CRead(kSensorStandby, standby) != 0 || (standby & kStandbyBit) == 0) return;
  camera->AP1302I2CWrite(kSensorStandby, kWakeSensor);
  for (int i = 0; i < kWakeReadings; ++i) {
    if (camera->AP1302I2CRead(kSensorStandby, standby) == 0 && (standby & kStandbyBit) == 0) {
      OX_INFO_PLAIN("{}: {} Wake Sensor Up Success!", Name(), operation);
      return;
    }
    if (i + 1 < kWakeReadings) Sleep(kWakePoll);
  }
  OX_ERROR_PLAIN("{}: {} Wake Sensor Up Fail!", Name(), operation);
}

uint16_t OxAP1302Sensor::FindSensor(uint16_t& chipId) {
  for (const uint16_t sid : kSensorSids) {
    if (AP1302SensorRegisterRead(sid, kSensorChipId, chipId) == 0 && chipId != 0) return sid;
  }
  return 0;
}

int OxAP1302Sensor::ReadFuseId(const char* operation, uint16_t sid, uint16_t chipId,
                               std::string& uid) {
  // Without the read-out switched on, the fuse registers read as zeros: an ID
  // that would be reported as read.
  if (AP1302SensorRegisterWrite(sid, kOtpPower, kOtpPowerOn) != 0 ||
      AP1302SensorRegisterWrite(sid, kOtpCommand, kOtpRead) != 0) {
    OX_ERROR_PLAIN("{}: {} Enable FuseID Read Fail", Name(), operation);
    return -1;
  }
  Sleep(kSensorSettle);
  const uint16_t base = FuseBase(chipId);
  uint16_t words[kFuseWords] = {};
  for (int i = 0; i < kFuseWords; ++i) {
    if (AP1302SensorRegisterRead(sid, static_cast<uint16_t>(base + 2 * i), words[i]) != 0) {
      OX_ERROR_PLAIN("{}: {} Read FuseID[{}] Fail", Name(), operation, i);
      return -1;
    }
  }
  // The word at the highest register holds the first digits.
  std::string text;
  for (int i = kFuseWords - 1; i >= 0; --i) text += fmt::format("{:04X}", words[i]);
  uid = text;
  OX_DEBUG_PLAIN("{}: {} GetUniqueSensorID Success! Sensor UID = {}", Name(), operation, uid);
  return 0;
}

int OxAP1302Sensor::GetSensorUniqueID(std::string& uid) {
  const char* operation = __func__;
  if (UniqueIdFromHeader(operation, uid)) return 0;
  OX_DEBUG_PLAIN("{}: {} Continue to read UID from sensor...", Name(), operation);
  if (!WaitForIspId(operation)) return -1;
  std::string bridge;
  camera->GetUSBFirmwareVersion(bridge);
  OX_DEBUG_PLAIN("{}: {} Get USB FW Ver: {}", Name(), operation, bridge);
  WakeSensor(operation);
  Sleep(kSensorSettle);
  uint16_t chipId = 0;
  const uint16_t sid = FindSensor(chipId);
  if (sid == 0) {
    OX_ERROR_PLAIN("{}: {} Check Sensor SID Fail!", Name(), operation);
    return -1;
  }
  return ReadFuseId(operation, sid, chipId, uid);
}
