// The CRC-32 of the TI module's ROM bootstrap loader: reflected, polynomial
// 0xEDB88320, initial value 0xFFFFFFFF and no final inversion (the bitwise
// complement of the zlib CRC-32). The loader checks every packet with it and
// answers verification requests with it over flash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox::virt {

// `crc` continues an earlier run; start with kLoaderCrcStart.
constexpr uint32_t kLoaderCrcStart = 0xFFFFFFFF;
uint32_t LoaderCrc(const uint8_t* bytes, size_t count, uint32_t crc = kLoaderCrcStart);

}  // namespace ox::virt
