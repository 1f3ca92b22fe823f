#include "common/CompareVersions.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/SplitText.h"

namespace {

constexpr size_t kPieces = 4;

// A piece is read the way the firmware tools print it: leading decimal
// digits, kept as one byte. Text without digits makes the version unreadable.
std::optional<uint8_t> PieceValue(const std::string& piece) {
  long long value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc{} || end == piece.data()) return std::nullopt;
  return static_cast<uint8_t>(value);
}

std::optional<std::vector<uint8_t>> ReadVersion(const std::string& text) {
  const auto pieces = ox::common::SplitText(text, '.');
  if (pieces.size() < kPieces) return std::nullopt;
  std::vector<uint8_t> values;
  for (size_t i = 0; i < kPieces; ++i) {
    const auto value = PieceValue(pieces[i]);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
  const auto left = ReadVersion(a);
  if (!left) return -1;
  // The minimum versions are constants of the library; one that cannot be
  // read gates nothing.
  const auto right = ReadVersion(b);
  if (!right) return 1;
  for (size_t i = 0; i < kPieces; ++i) {
    if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
  }
  return 0;
}
