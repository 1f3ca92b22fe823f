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
// every byte whose bits meet the register's as i.
constexpr CrcTable MakeTable(const CrcVariant& variant) {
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
  for (const CrcTablePatch& patch : variant.patches) table[patch.index] = patch.value;
  return table;
}

template <size_t... Index>
constexpr std::array<CrcTable, sizeof...(Index)> MakeTables(std::index_sequence<Index...>) {
  return {MakeTable(kVariants[Index])...};
}

constexpr auto kTables = MakeTables(std::make_index_sequence<std::size(kVariants)>());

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
  const CrcTable& table = kTables[static_cast<size_t>(kind_)];
  if (variant.reflected) {
    for (const uint8_t byte : bytes) reg_ = table[(reg_ ^ byte) & 0xFF] ^ reg_ >> 8;
  } else {
    const unsigned shift = variant.width - 8;
    const uint32_t mask = Mask(variant.width);
    for (const uint8_t byte : bytes)
      reg_ = (table[(reg_ >> shift ^ byte) & 0xFF] ^ reg_ << 8) & mask;
  }
  return *this;
}

uint32_t Crc::Value() const {
  return reg_ ^ CrcVariantOf(kind_).xorOut;
}

uint32_t ComputeCrc(CrcKind kind, ByteSpan bytes) {
  return Crc(kind).Update(bytes).Value();
}

}  // namespace ox::formats
