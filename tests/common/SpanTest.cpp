// Parts of a byte view never reach past the view.
#include "common/Span.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case gives offset, count, then where the part should start and its size: an offset past the
// end (9) lands at the end with size 0, and an overrunning count (3+5) is cut to the 1 byte left.
TEST(Span, PartsAreCutAtTheEnd) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4};
  const ox::ByteSpan all(bytes);
  struct Case {
    size_t offset, count, expectedOffset, expectedSize;
  };
  const Case cases[] = {
      {0, SIZE_MAX, 0, 4}, {1, 2, 1, 2}, {3, 5, 3, 1},
      {4, 1, 4, 0},        {9, 1, 4, 0}, {2, SIZE_MAX, 2, 2},
  };
  for (const Case& c : cases) {
    const ox::ByteSpan part = all.subspan(c.offset, c.count);
    EXPECT_EQ(part.data(), bytes.data() + c.expectedOffset) << c.offset << "+" << c.count;
    EXPECT_EQ(part.size(), c.expectedSize) << c.offset << "+" << c.count;
  }
}

}  // namespace
