#include "formats/Crc.h"

#include <array>
#include <iterator>
#include <utility>

namespace ox::formats {

namespace {

constexpr CrcTablePatch kFx20ImagePatches[] = {{111, 0xDD0D7CD9}, {245, 0xCDD706B3}};

// In the order of CrcKind.
constexpr CrcVariant kVariants[] = {
    {CrcKind::Xmodem16, "CRC-16/XMODEM", 16, 0x1021, 0x0000, false, 0x0000, {}},
    {CrcKind::Jam32, "CRC-32/JAMCRC", 32, 0x04C11DB7, 0xFFFFFFFF, true, 0x00000000, {}},
    {CrcKind::Fx20Image32, "CRC-32/FX20-IMAGE", 32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF,
     kFx20ImagePatches},
};

constexpr bool InKindOrder() {
  for (size_t i = 0; i < std::size(kVariants); ++i) {
    if (static_cast<size_t>(kVariants[i].kind) != i) return false;
  }
  return true;
}
static_assert(InKindOrder(), "kVariants is indexed by CrcKind");

constexpr uint32_t Mask(unsigned width) {
  return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

constexpr uint32_t Reflect(uint32_t value, unsigned width) {
  uint32_t reflected = 0;
  for (unsigned bit = 0; bit < width; ++bit) {
    if (value >> bit & 1) reflected |= 1u << (width - 1 - bit);
  }
  return reflected;
}

using CrcTable = std::array<uint32_t, 256>;

// The register after one byte entered an empty register: entry i serves
// every byte whose bits meet the register's as i. `patched` leaves the
// variant's altered entries out.
constexpr CrcTable MakeTable(const CrcVariant& variant, bool patched) {
  CrcTable table{};
  const uint32_t mask = Mask(variant.width);
  const uint32_t top = 1u << (variant.width - 1);
  const uint32_t reflectedPolynomial = Reflect(variant.polynomial, variant.width);
  for (uint32_t i = 0; i < table.size(); ++i) {
    uint32_t reg = variant.reflected ? i : i << (variant.width - 8);
    for (int bit = 0; bit < 8; ++bit) {
      if (variant.reflected) {
        reg = (reg & 1) ? reg >> 1 ^ reflectedPolynomial : reg >> 1;
      } else {
        reg = ((reg & top) ? reg << 1 ^ variant.polynomial : reg << 1) & mask;
      }
    }
    table[i] = reg;
  }
  if (patched) {
    for (const CrcTablePatch& patch : variant.patches) table[patch.index] = patch.value;
  }
  return table;
}

// Reflected 32-bit CRCs also take four bytes per step: slices[k][i] is the
// register after byte i and k zero bytes entered an empty register, so the
// four look-ups of a step combine by XOR. That holds for the polynomial's
// own table only; a variant with altered entries is no longer linear, and
// a step whose byte-by-byte look-ups would meet an altered entry is taken
// byte by byte instead (`altered` marks those entries).
struct CrcTables {
  CrcTable bytes{};
  std::array<CrcTable, 4> slices{};
  std::array<bool, 256> altered{};
};

constexpr bool TakesFourBytes(const CrcVariant& variant) {
  return variant.reflected && variant.width == 32;
}

constexpr CrcTables MakeTables(const CrcVariant& variant) {
  CrcTables tables;
  tables.bytes = MakeTable(variant, true);
  for (const CrcTablePatch& patch : variant.patches) tables.altered[patch.index] = true;
  if (!TakesFourBytes(variant)) return tables;
  tables.slices[0] = MakeTable(variant, false);
  for (size_t k = 1; k < tables.slices.size(); ++k) {
    for (size_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables.slices[k - 1][i];
      tables.slices[k][i] = previous >> 8 ^ tables.slices[0][previous & 0xFF];
    }
  }
  return tables;
}

template <size_t... Index>
constexpr std::array<CrcTables, sizeof...(Index)> MakeAllTables(std::index_sequence<Index...>) {
  return {MakeTables(kVariants[Index])...};
}

constexpr auto kTables = MakeAllTables(std::make_index_sequence<std::size(kVariants)>());

uint32_t ByteByByte(const CrcVariant& variant, const CrcTable& table, uint32_t reg,
                    ByteSpan bytes) {
  if (variant.reflected) {
    for (const uint8_t byte : bytes) reg = table[(reg ^ byte) & 0xFF] ^ reg >> 8;
  } else {
    const unsigned shift = variant.width - 8;
    const uint32_t mask = Mask(variant.width);
    for (const uint8_t byte : bytes) reg = (table[(reg >> shift ^ byte) & 0xFF] ^ reg << 8) & mask;
  }
  return reg;
}

uint32_t FourBytesAtATime(const CrcVariant& variant, const CrcTables& tables, uint32_t reg,
                          ByteSpan bytes) {
  const CrcTable& linear = tables.slices[0];
  const bool checkAltered = !variant.patches.empty();
  size_t at = 0;
  for (; at + 4 <= bytes.size(); at += 4) {
    const uint32_t x = reg ^ (uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                              uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24);
    const uint32_t next = tables.slices[3][x & 0xFF] ^ tables.slices[2][x >> 8 & 0xFF] ^
                          tables.slices[1][x >> 16 & 0xFF] ^ tables.slices[0][x >> 24];
    if (checkAltered) {
      // The indices the four byte steps look up, while none is altered.
      const uint32_t first = linear[x & 0xFF];
      const uint32_t i1 = (first ^ x >> 8) & 0xFF;
      const uint32_t second = linear[i1];
      const uint32_t i2 = (second ^ first >> 8 ^ x >> 16) & 0xFF;
      const uint32_t third = linear[i2];
      const uint32_t i3 = (third ^ second >> 8 ^ first >> 16 ^ x >> 24) & 0xFF;
      // Rare (about one step in 32 of random data), so a branch that the
      // processor predicts keeps these look-ups off the register's path.
      if (__builtin_expect(tables.altered[x & 0xFF] | tables.altered[i1] | tables.altered[i2] |
                               tables.altered[i3],
                           0)) {
        reg = ByteByByte(variant, tables.bytes, reg, bytes.subspan(at, 4));
        continue;
      }
    }
    reg = next;
  }
  return ByteByByte(variant, tables.bytes, reg, bytes.subspan(at));
}

}  // namespace

const CrcVariant& CrcVariantOf(CrcKind kind) {
  return kVariants[static_cast<size_t>(kind)];
}

Crc::Crc(CrcKind kind) : kind_(kind) {
  const CrcVariant& variant = CrcVariantOf(kind);
  reg_ = variant.reflected ? Reflect(variant.init, variant.width) : variant.init;
}

Crc& Crc::Update(ByteSpan bytes) {
  const CrcVariant& variant = CrcVariantOf(kind_);
  const CrcTables& tables = kTables[static_cast<size_t>(kind_)];
  reg_ = TakesFourBytes(variant) ? FourBytesAtATime(variant, tables, reg_, bytes)
                                 : ByteByByte(variant, tables.bytes, reg_, bytes);
  return *this;
}

Crc& Crc::UpdateByteByByte(ByteSpan bytes) {
  reg_ = ByteByByte(CrcVariantOf(kind_), kTables[static_cast<size_t>(kind_)].bytes, reg_, bytes);
  return *this;
}

uint32_t Crc::Value() const {
  return reg_ ^ CrcVariantOf(kind_).xorOut;
}

uint32_t ComputeCrc(CrcKind kind, ByteSpan bytes) {
  return Crc(kind).Update(bytes).Value();
}

}  // namespace ox::formats
