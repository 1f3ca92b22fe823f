// The recipe of data/samples/bootdata-v3.bin: a boot-data image with a
// version-3 header laid out byte by byte, its checksums summed here, for a
// newcomer to try `oxcam header` on. The image holds the header alone: its
// content is empty and the bytes up to the content offset are erased flash.
//
// The file is checked in; a test holds it to this recipe. After a change
// here, write it again with
//   ORVANESDK_WRITE_SAMPLES=1 build/bin/orvanesdk_tests --gtest_filter='SampleImages.*'
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline constexpr const char* kSampleBootDataV3 = "samples/bootdata-v3.bin";

inline std::string SampleBootDataV3() {
  constexpr size_t kContentOffset = 128;
  std::string image(kContentOffset, '\xFF');
  auto put = [&image](size_t offset, uint32_t value, size_t bytes) {  // little-endian
    for (size_t i = 0; i < bytes; ++i) image[offset + i] = static_cast<char>(value >> (8 * i));
  };
  auto sum = [&image](size_t count) {  // of the first `count` bytes, modulo 65535
    uint32_t total = 0;
    for (size_t i = 0; i < count; ++i) total += static_cast<uint8_t>(image[i]);
    return total % 65535;
  };
  put(0, 3, 1);                                             // header version
  put(1, kContentOffset, 2);                                // content offset
  put(3, 0x0A56, 2);                                        // sensor type: the AR0234's chip id
  for (size_t i = 0; i < 16; ++i) put(5 + i, 0xA0 + i, 1);  // sensor fuse ID
  const char product[] = "QBS-AR0234 sample";
  std::memset(&image[21], 0, 64);
  std::memcpy(&image[21], product, sizeof product - 1);
  std::memset(&image[85], 0, 16);  // lens ID: none
  put(103, 1, 1);                  // maker firmware 1.7
  put(104, 7, 1);
  put(105, 0x0021, 2);                             // vendor firmware
  put(107, 0x0000, 2);                             // customer number
  const uint8_t built[6] = {25, 3, 14, 9, 30, 0};  // 25-03-14 09:30:00
  for (size_t i = 0; i < 6; ++i) put(109 + i, built[i], 1);
  put(115, 1200, 2);      // MIPI data rate
  put(117, 0, 4);         // content length: no content
  put(121, 0, 2);         // content checksum of no content
  put(101, sum(101), 2);  // fixed checksum, bytes 0 to 100
  put(123, sum(123), 2);  // total checksum, bytes 0 to 122
  return image;
}
