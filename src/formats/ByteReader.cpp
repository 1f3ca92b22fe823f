/*
 * Every read checks its count against Remaining() before touching anything, so a failed read moves
 * neither the position nor its output; ReadBytes and ReadFixedString rely on the same check.
 */
#include "formats/ByteReader.h"

#include <algorithm>

namespace ox::formats {

bool ByteReader::Skip(size_t count) noexcept {
  // Comparing with Remaining() instead of adding count to position_ cannot wrap, however large
  // count is.
  if (count > Remaining()) return false;
  position_ += count;
  return true;
}

bool ByteReader::ReadView(size_t count, ByteSpan& view) noexcept {
  if (count > Remaining()) return false;
  view = bytes_.subspan(position_, count);
  position_ += count;
  return true;
}

bool ByteReader::ReadBytes(Span<uint8_t> out) noexcept {
  ByteSpan view;
  if (!ReadView(out.size(), view)) return false;
  std::copy(view.begin(), view.end(), out.begin());
  return true;
}

bool ByteReader::ReadFixedString(size_t width, std::string& text) {
  if (width > Remaining()) return false;
  const ByteSpan field = bytes_.subspan(position_, width);
  text.assign(field.begin(), std::find(field.begin(), field.end(), uint8_t{0}));
  position_ += width;
  return true;
}

}  // namespace ox::formats
