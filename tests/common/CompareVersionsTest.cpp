#include "common/CompareVersions.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* version;
  const char* minimum;
  int expected;
};

TEST(CompareVersions, FourPiecesDecideAndUnreadableVersionsAreOlder) {
  const Case cases[] = {
      {"24.07.03.01", "24.07.03.01", 0},
      {"24.07.03.00", "24.07.03.01", -1},
      {"24.07.03.02", "24.07.03.01", 1},
      {"25.01.00.00", "24.07.03.01", 1},
      {"24.7.3.1", "24.07.03.01", 0},       // pieces are numbers
      {"24.07.01.01.9", "24.07.01.01", 0},  // a fifth piece is ignored
      {"24.7", "24.07.01.01", -1},          // fewer than four pieces
      {"", "24.07.01.01", -1},              // a failed version read
      {"24.07.xx.01", "24.07.01.01", -1},   // not a number
      {"24..03.01", "24.07.03.01", -1},     // an empty piece
      {"280.07.03.01", "24.07.03.01", 0},   // a piece counts modulo 256: 280 is 24
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(c.version, c.minimum), c.expected) << c.version;
  }
}

}  // namespace
