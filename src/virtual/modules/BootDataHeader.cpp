/*
 * Builds the stored bytes of a version 2 or version 3 boot-data header from HeaderSettings, or an
 * erased block. Version 3 fields go in little-endian at fixed offsets and are followed by two
 * checksums; version 2 sets only its version byte and three firmware-version bytes.
 */
#include "virtual/modules/BootDataHeader.h"

#include <algorithm>

namespace ox::virt {
namespace {

// Writes the low `size` bytes of `value` in little-endian order. For example, 0x1234 in 2 bytes
// becomes 34 12.
void PutLittle(std::vector<uint8_t>& image, size_t offset, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> BuildV3(const HeaderSettings& s, const std::array<uint8_t, 16>& fuseId) {
  std::vector<uint8_t> image(kHeaderV3Size, 0);
  image[0] = 3;
  PutLittle(image, 1, s.contentOffset, 2);
  PutLittle(image, 3, s.sensorType, 2);
  // The fuse ID is stored in the order of its text; the product name is
  // zero-padded and cut to its 64-byte field.
  std::copy(fuseId.begin(), fuseId.end(), image.begin() + 5);
  std::copy(s.productName.begin(),
            s.productName.begin() + std::min<size_t>(s.productName.size(), 64), image.begin() + 21);
  std::copy(s.lensId.begin(), s.lensId.end(), image.begin() + 85);
  image[103] = s.hqFirmwareVersion[0];
  image[104] = s.hqFirmwareVersion[1];
  PutLittle(image, 105, s.vendorFirmwareVersion, 2);
  PutLittle(image, 107, s.customNumber, 2);
  std::copy(s.buildDate.begin(), s.buildDate.end(), image.begin() + 109);
  PutLittle(image, 115, s.mipiDataRate, 2);
  PutLittle(image, 117, s.contentLength, 4);
  PutLittle(image, 121, s.contentChecksum, 2);
  // The order matters here. The first checksum covers bytes 0–100 and is written into 101–102
  // before the total sum over 0–122 is taken, so the total includes it.
  PutLittle(image, 101, s.fixChecksum.value_or(HeaderSum(image.data(), 101)), 2);
  PutLittle(image, 123, s.totalChecksum.value_or(HeaderSum(image.data(), 123)), 2);
  return image;
}

std::vector<uint8_t> BuildV2(const HeaderSettings& s) {
  std::vector<uint8_t> image(kHeaderV2Size, 0);
  image[0] = 2;
  image[67] = s.v2FirmwareVersion[0];
  image[132] = s.v2FirmwareVersion[1];
  image[133] = s.v2FirmwareVersion[2];
  return image;
}

}  // namespace

std::vector<uint8_t> BuildBootDataHeader(const HeaderSettings& settings,
                                         const std::array<uint8_t, 16>& fuseId) {
  // An erased part is 144 bytes of 0xFF whatever the version setting.
  if (settings.erased) return std::vector<uint8_t>(kHeaderV2Size, 0xFF);
  // Any version other than 2 is built as version 3.
  return settings.version == 2 ? BuildV2(settings) : BuildV3(settings, fuseId);
}

uint16_t HeaderSum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  // Reducing at every step keeps the sum below 65535 and gives the same result as reducing once at
  // the end. For example, bytes totalling 65535 sum to 0.
  for (size_t i = 0; i < count; ++i) sum = (sum + bytes[i]) % 0xFFFF;
  return static_cast<uint16_t>(sum);
}

}  // namespace ox::virt
