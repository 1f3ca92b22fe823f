// The on-sensor profile record: 80 bytes a module keeps in its store, with
// the stream format and the ISP settings it applies at start-up. Numbers
// are little-endian; the setting words are the property registers' own
// encodings. Bytes 78 and 79 hold the sum of bytes 0 to 77.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct OxSensorProfile {
  static constexpr size_t kSize = 80;
  std::array<uint8_t, kSize> bytes{};
};

namespace ox::formats {

struct SensorProfileFields {
  uint8_t flag;  // byte 0 (where the record itself holds the flag)
  uint16_t width;
  uint16_t height;
  uint8_t pixelCode;  // 0x50 YUV 4:2:2, 0x01 MJPG
  uint16_t throughput;
  uint8_t frameRate;
  int32_t exposureMinTime;  // microseconds
  int32_t exposureMaxTime;
  uint8_t exposureMode;  // low byte of the mode word
  int32_t exposureTime;
  uint8_t gain;
  uint16_t backlight;
  uint8_t whiteBalanceMode;  // low byte of the mode word
  uint16_t whiteBalanceTemperature;
  uint16_t brightness;
  uint16_t contrast;
  uint16_t saturation;
  uint16_t gamma;
  uint16_t denoise;
  uint16_t sharpness;
  uint8_t flip;
  uint8_t specialEffect;  // low byte of the effect word
  uint16_t zoom;
  uint16_t pan;
  uint16_t tilt;
  uint16_t trigger;
  uint16_t flicker;
  uint8_t jpegQuality;
  uint16_t eHDRMode;
  uint16_t eHDRNumbers;  // bits 2..0 minimum, bits 5..3 maximum
  uint16_t eHDRRatioMin;
  uint16_t eHDRRatioMax;
  uint16_t eHDRAtmWeight;
  uint16_t eHDRAtmMax;
  uint16_t storedChecksum;
};

SensorProfileFields ReadSensorProfile(const OxSensorProfile& record);
// The sum of bytes 0 to 77, as the module computes it.
uint16_t SensorProfileChecksum(const OxSensorProfile& record);

}  // namespace ox::formats
