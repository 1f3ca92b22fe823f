// Reads stored bytes front to back: numbers in either byte order, runs of
// bytes and fixed-width texts. Nothing is read past the end: a read that
// does not fit in what is left fails and leaves both the position and its
// output as they were, so a parser can stop at the first failure and report
// how far it got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Span.h"

namespace ox::formats {

class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) noexcept : bytes_(bytes) {}

  size_t Position() const noexcept { return position_; }
  size_t Remaining() const noexcept { return bytes_.size() - position_; }

  [[nodiscard]] bool Skip(size_t count) noexcept;

  [[nodiscard]] bool ReadU8(uint8_t& value) noexcept { return ReadUnsigned(value, Order::Big); }
  [[nodiscard]] bool ReadLe16(uint16_t& value) noexcept {
    return ReadUnsigned(value, Order::Little);
  }
  [[nodiscard]] bool ReadLe32(uint32_t& value) noexcept {
    return ReadUnsigned(value, Order::Little);
  }
  [[nodiscard]] bool ReadBe16(uint16_t& value) noexcept { return ReadUnsigned(value, Order::Big); }
  [[nodiscard]] bool ReadBe32(uint32_t& value) noexcept { return ReadUnsigned(value, Order::Big); }

  // The next `count` bytes as a view of the reader's own bytes (no copy).
  [[nodiscard]] bool ReadView(size_t count, ByteSpan& view) noexcept;
  // Copies the next out.size() bytes into `out`.
  [[nodiscard]] bool ReadBytes(Span<uint8_t> out) noexcept;
  // A text stored in a field of `width` bytes: the bytes up to the first
  // zero byte, or all of them when there is none. The whole field is
  // consumed either way.
  [[nodiscard]] bool ReadFixedString(size_t width, std::string& text);

 private:
  enum class Order { Little, Big };

  template <typename Unsigned>
  bool ReadUnsigned(Unsigned& value, Order order) noexcept {
    ByteSpan bytes;
    if (!ReadView(sizeof(Unsigned), bytes)) return false;
    Unsigned result = 0;
    for (size_t i = 0; i < sizeof(Unsigned); ++i) {
      const size_t index = order == Order::Big ? i : sizeof(Unsigned) - 1 - i;
      result = static_cast<Unsigned>(result << 8 | bytes[index]);
    }
    value = result;
    return true;
  }

  ByteSpan bytes_;
  size_t position_ = 0;
};

}  // namespace ox::formats
