// Mode words of the module controller and the AP1302: the public mode value
// is the index of its register word. Shared by every ISP family.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr std::array<uint16_t, 3> AE_MODE_MAP{0x0000, 0x000C, 0x0009};
inline constexpr std::array<uint16_t, 4> FLICK_MODE_MAP{0x0000, 0x3201, 0x3C01, 0x000E};
inline constexpr std::array<uint16_t, 5> EFFECT_MODE_MAP{0x0000, 0x0003, 0x0006, 0x0007, 0x000F};
inline constexpr std::array<uint16_t, 2> AWB_MODE_MAP{0x0007, 0x000F};
inline constexpr std::array<uint16_t, 2> EHDR_MODE_MAP{0x0001, 0x7FFF};

// The public mode of a register word among the `count` words of a map, or
// nothing when the word is in no entry of it.
inline std::optional<int> ModeOfWord(const uint16_t* words, size_t count, uint16_t word) {
  for (size_t i = 0; i < count; ++i) {
    if (words[i] == word) return static_cast<int>(i);
  }
  return std::nullopt;
}

template <size_t N>
std::optional<int> ModeOfWord(const std::array<uint16_t, N>& map, uint16_t word) {
  return ModeOfWord(map.data(), N, word);
}
