// The exposure algorithms and the sensor state of a QBI camera: AP1302
// registers reached natively, the timestamp through the tunnel.
#include <array>
#include <string>

#include "camera/isp/ModeMaps.h"
#include "camera/isp/RangeCheck.h"
#include "camera/module/SensorCounters.h"
#include "families/qbi/OxQBICamera.h"
#include "log/OxLogger.h"

namespace {

// AP1302 registers.
constexpr uint16_t kFrameCount = 0x0002;       // high byte
constexpr uint16_t kCurrentExposure = 0x00E8;  // high word; low word at 0x00EA
constexpr uint16_t kCurrentGain = 0x0192;      // high byte
constexpr uint16_t kMaxFPS = 0x2020;           // frames per second x 256
constexpr uint16_t kExposureMode = 0x5002;
constexpr uint16_t kExposure = 0x500C;  // high word; low word at 0x500E
constexpr uint16_t kWorkMode = 0x601A;
constexpr uint16_t kCounterControl = 0x6126;  // reset bits of timestamp and frame count
constexpr uint16_t kTimestamp = 0x6128;       // 8 bytes, through the tunnel
constexpr uint16_t kThroughPut = 0x6132;      // value x 64

constexpr uint16_t kStandbyBit = 0x0200;
constexpr uint16_t kTimestampResetBit = 0x0100;
constexpr uint16_t kFrameCountResetBit = 0x0200;
constexpr int kThroughPutShift = 6;
constexpr uint16_t kThroughPutMask = 0x03FF;

// Written with every exposure mode word.
constexpr uint16_t kExposureModeBits = 0x0290;
constexpr uint16_t kLowNibble = 0x000F;

// The automatic-gain mode needs a bridge that knows it.
constexpr int kAutoGainMode = 2;

constexpr uint32_t kMicrosecondsPerSecond = 1000000;

uint8_t HighByte(uint16_t word) {
  return static_cast<uint8_t>(word >> 8);
}

}  // namespace

int OxQBICamera::WriteFramePeriodExposure(uint8_t fps) {
  return registers.WriteLong(kExposure, fps == 0 ? 0 : kMicrosecondsPerSecond / fps);
}

// In the automatic-gain mode the ISP keeps the exposure at one frame
// period, so that period is written before the mode.
int OxQBICamera::SetExposureMode(int value) {
  if (OutOfRange(OX_CALL_SITE, "Exposure Mode", value, 0, 2)) return -1;
  OX_DEBUG("Set Auto Exposure Mode: {}", value);
  if (value != kAutoGainMode) {
    return Set(OX_CALL_SITE, OX_ISP_EXPOSURE_MODE, value);
  }
  if (!BridgeRunsAutoGain()) {
    OX_ERROR("UVC version not support AE mode AUTO_GAIN");
    return -1;
  }
  uint16_t maxFPS = 0;
  if (registers.ReadWord(kMaxFPS, maxFPS) != 0) return -1;
  const uint8_t fps = HighByte(maxFPS);
  OX_DEBUG("Max FPS: {}", fps);
  if (fps != 0 && WriteFramePeriodExposure(fps) != 0) return -1;
  return Set(OX_CALL_SITE, OX_ISP_EXPOSURE_MODE, value);
}

int OxQBICamera::GetMaxFPS(uint8_t& fps) {
  uint16_t word = 0;
  if (registers.ReadWord(kMaxFPS, word) != 0) return -1;
  fps = HighByte(word);
  return 0;
}

// While the automatic-gain mode holds the exposure at one frame period, a
// new limit brings a new period.
int OxQBICamera::SetMaxFPS(uint8_t fps) {
  uint16_t mode = 0;
  if (registers.ReadWord(kExposureMode, mode) != 0) return -1;
  if ((mode & kLowNibble) == (AE_MODE_MAP[kAutoGainMode] & kLowNibble) &&
      WriteFramePeriodExposure(fps) != 0) {
    return -1;
  }
  return registers.WriteWord(kMaxFPS, static_cast<uint16_t>(fps << 8));
}

int OxQBICamera::GetCurrentGain(uint8_t& gain) {
  uint16_t word = 0;
  if (registers.ReadWord(kCurrentGain, word) != 0) return -1;
  gain = HighByte(word) == 0 ? 1 : HighByte(word);
  return 0;
}

int OxQBICamera::GetCurrentExposure(uint32_t& exposure) {
  return registers.ReadLong(kCurrentExposure, exposure);
}

int OxQBICamera::GetThroughPut(uint16_t& value) {
  uint16_t word = 0;
  if (registers.ReadWord(kThroughPut, word) != 0) return -1;
  value = word >> kThroughPutShift;
  return 0;
}

int OxQBICamera::SetThroughPut(uint16_t value) {
  return registers.WriteWord(kThroughPut,
                             static_cast<uint16_t>((value & kThroughPutMask) << kThroughPutShift));
}

int OxQBICamera::GetSensorWorkMode(OX_SENSOR_MODE& mode) {
  uint16_t word = 0;
  if (registers.ReadWord(kWorkMode, word) != 0) return -1;
  mode = (word & kStandbyBit) != 0 ? OX_SENSOR_MODE_STANDBY : OX_SENSOR_MODE_ACTIVE;
  return 0;
}

int OxQBICamera::GetTimestamp(float& seconds) {
  std::array<uint8_t, 8> bytes{};
  if (registers.ReadTunnel(kTimestamp, bytes.size(), bytes.data()) != 0) return -1;
  seconds = ox::camera::TimestampSeconds(bytes.data());
  return 0;
}

int OxQBICamera::ResetTimestamp() {
  if (ox::camera::RequireStreaming(*this, OX_CALL_SITE, "Timestamp") != 0) return -1;
  return registers.SetBits(kCounterControl, kTimestampResetBit);
}

int OxQBICamera::GetFrameCount(uint8_t& count) {
  uint16_t word = 0;
  if (registers.ReadWord(kFrameCount, word) != 0) return -1;
  count = HighByte(word);
  return 0;
}

int OxQBICamera::ResetFrameCount() {
  if (ox::camera::RequireStreaming(*this, OX_CALL_SITE, "Frame Count") != 0) return -1;
  return registers.SetBits(kCounterControl, kFrameCountResetBit);
}
