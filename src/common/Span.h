// A view of elements stored elsewhere: a pointer and a count, no ownership.
// Stored formats are parsed over views of bytes, whether the bytes came from
// a file, a device read or a fuzzer. Names follow std::span (C++20) so that
// the view is a drop-in for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace ox {

template <typename T>
class Span {
 public:
  constexpr Span() noexcept = default;
  constexpr Span(T* data, size_t size) noexcept : data_(data), size_(size) {}
  template <size_t N>
  constexpr Span(T (&array)[N]) noexcept : data_(array), size_(N) {}
  // Any container that stores its elements contiguously (std::vector,
  // std::array, another Span). A view of constant elements may also be
  // made of a temporary, as in Parse(ReadAll()): the temporary lasts as long
  // as the call.
  template <
      typename Container,
      typename Element = std::remove_pointer_t<decltype(std::declval<Container&>().data())>,
      typename = std::enable_if_t<std::is_convertible_v<Element (*)[], T (*)[]> &&
                                  (std::is_lvalue_reference_v<Container> || std::is_const_v<T>)>>
  constexpr Span(Container&& container) noexcept  // NOLINT(google-explicit-constructor)
      : data_(container.data()), size_(container.size()) {}

  constexpr T* data() const noexcept { return data_; }
  constexpr size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr T* begin() const noexcept { return data_; }
  constexpr T* end() const noexcept { return data_ + size_; }
  // Unchecked, as std::span's: index below size().
  constexpr T& operator[](size_t index) const noexcept { return data_[index]; }

  // The elements from `offset` on, at most `count` of them. Unlike
  // std::span's, a part reaching past the end is cut at the end, and an
  // offset past it gives an empty view.
  constexpr Span subspan(size_t offset, size_t count = SIZE_MAX) const noexcept {
    if (offset > size_) return Span(data_ + size_, 0);
    const size_t available = size_ - offset;
    return Span(data_ + offset, count < available ? count : available);
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

using ByteSpan = Span<const uint8_t>;

}  // namespace ox
