// The CRCs that the loader protocols and the stored firmware formats use,
// each defined once by its parameters and computed through a table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Span.h"

namespace ox::formats {

enum class CrcKind {
  // CRC-16/XMODEM: the framing packets of the NXP microcontrollers' ROM
  // bootloader.
  Xmodem16,
  // CRC-32/JAMCRC, the bitwise complement of the zlib CRC-32: the packets of
  // the TI bootstrap loader and its check of a flash range.
  Jam32,
  // The CRC of FX20 combined images: the zlib CRC-32 computed with a table
  // in which two entries differ from the polynomial's. Images in the field
  // and the FX20 loader both use this table, so it is kept as it is.
  Fx20Image32,
};

// One table entry that differs from the one the polynomial gives.
struct CrcTablePatch {
  uint8_t index;
  uint32_t value;
};

// The parameters of one CRC, in the usual catalogue terms.
struct CrcVariant {
  CrcKind kind;
  const char* name;
  unsigned width;       // bits: 16 or 32
  uint32_t polynomial;  // most significant bit first, top bit left out
  uint32_t init;        // the register before the first byte
  bool reflected;       // bytes enter and the result leaves lowest bit first
  uint32_t xorOut;      // applied to the register after the last byte
  Span<const CrcTablePatch> patches;
};

const CrcVariant& CrcVariantOf(CrcKind kind);

// A CRC over bytes that arrive in pieces (a packet header here, its payload
// there); Value() is the CRC of everything given so far.
class Crc {
 public:
  explicit Crc(CrcKind kind);

  Crc& Update(ByteSpan bytes);
  // The same register, one table look-up per byte as the CRC is defined:
  // the reference that Update's faster steps must always agree with.
  Crc& UpdateByteByByte(ByteSpan bytes);
  uint32_t Value() const;

 private:
  CrcKind kind_;
  uint32_t reg_;
};

// The CRC of one run of bytes.
uint32_t ComputeCrc(CrcKind kind, ByteSpan bytes);

}  // namespace ox::formats
