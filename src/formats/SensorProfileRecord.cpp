/*
 * Picks the fields of a sensor profile record out of its raw bytes at fixed offsets, with
 * multi-byte values little-endian. It also sums the bytes before the stored checksum so the caller
 * can compare the two.
 */
#include "formats/SensorProfileRecord.h"

#include "common/ByteOrder.h"

namespace ox::formats {
namespace {

// The stored 16-bit checksum sits at bytes 78 and 79, and the sum covers bytes 0 to 77.
constexpr size_t kChecksumOffset = 78;

}  // namespace

SensorProfileFields ReadSensorProfile(const OxSensorProfile& record) {
  const uint8_t* b = record.bytes.data();
  const auto word = [b](size_t offset) { return LoadLittle16(b + offset); };
  // Exposure times are read as unsigned 32-bit values and reinterpreted as signed.
  const auto signedLong = [b](size_t offset) {
    return static_cast<int32_t>(LoadLittle32(b + offset));
  };
  SensorProfileFields f{};
  f.flag = b[0];
  f.width = word(3);
  f.height = word(5);
  f.pixelCode = b[7];
  f.throughput = word(9);
  f.frameRate = b[11];
  f.exposureMinTime = signedLong(12);
  f.exposureMaxTime = signedLong(16);
  f.exposureMode = b[22];
  f.exposureTime = signedLong(23);
  f.gain = b[27];
  f.backlight = word(28);
  f.whiteBalanceMode = b[30];
  f.whiteBalanceTemperature = word(31);
  f.brightness = word(33);
  f.contrast = word(35);
  f.saturation = word(37);
  f.gamma = word(39);
  f.denoise = word(41);
  f.sharpness = word(43);
  f.flip = b[45];
  f.specialEffect = b[46];
  f.zoom = word(49);
  f.pan = word(51);
  f.tilt = word(53);
  f.trigger = word(55);
  f.flicker = word(57);
  f.jpegQuality = b[59];
  f.eHDRMode = word(60);
  f.eHDRNumbers = word(62);
  f.eHDRRatioMin = word(64);
  f.eHDRRatioMax = word(66);
  f.eHDRAtmWeight = word(68);
  f.eHDRAtmMax = word(70);
  f.storedChecksum = word(kChecksumOffset);
  return f;
}

uint16_t SensorProfileChecksum(const OxSensorProfile& record) {
  uint16_t sum = 0;
  // The sum wraps at 16 bits: bytes that add up to 70000 give 70000 - 65536 = 4464.
  for (size_t i = 0; i < kChecksumOffset; ++i) sum = static_cast<uint16_t>(sum + record.bytes[i]);
  return sum;
}

}  // namespace ox::formats
