/*
 * Checks that v4l2::devices::naturalCompare behaves as a strict less-than over device paths. Digit
 * runs compare by numeric value, even when they are too long for any integer, and equal values put
 * the shorter text first. Other bytes compare as unsigned. A second test sorts node names with it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "discovery/V4L2DeviceList.h"

namespace {

using v4l2::devices::naturalCompare;

struct Case {
  std::string a;
  std::string b;
  // Expected result of naturalCompare(a, b): true only when a sorts strictly before b.
  bool before;
};

TEST(NaturalCompareTest, OrdersDigitRunsByValue) {
  // Forty nines, one less than the 41-digit "1" followed by forty zeros used below, so that pair
  // can only be ordered by value.
  const std::string huge = "/dev/video" + std::string(40, '9');
  const Case cases[] = {
      {"/dev/video2", "/dev/video10", true},
      {"/dev/video10", "/dev/video2", false},
      {"/dev/video3", "/dev/video3", false},
      {"/dev/video", "/dev/video0", true},
      {"/dev/video0", "/dev/video", false},
      // equal numbers: the shorter text first
      {"/dev/video1", "/dev/video01", true},
      {"/dev/video01", "/dev/video1", false},
      {"/dev/video01", "/dev/video2", true},
      // runs far too long for any integer still order by value
      {huge, "/dev/video1" + std::string(40, '0'), true},
      {"/dev/video1" + std::string(40, '0'), huge, false},
      {"/dev/video00" + std::string(30, '7'), "/dev/video" + std::string(30, '7') + "1", true},
      {huge, huge, false},
      // other characters compare as unsigned bytes
      {"/dev/a", "/dev/\xC3", true},
      {"/dev/\xC3", "/dev/a", false},
  };
  // Each row is checked on its own, and a failure prints the pair it came from.
  for (const auto& c : cases) {
    EXPECT_EQ(naturalCompare(c.a, c.b), c.before) << c.a << " < " << c.b;
  }
}

TEST(NaturalCompareTest, SortsNodeNames) {
  std::vector<std::string> nodes{"/dev/video10", "/dev/video2", "/dev/video0", "/dev/video11",
                                 "/dev/video1"};
  // std::sort needs a strict weak ordering, which is why the equal rows above must give false both
  // ways.
  std::sort(nodes.begin(), nodes.end(), naturalCompare);
  EXPECT_EQ(nodes, (std::vector<std::string>{"/dev/video0", "/dev/video1", "/dev/video2",
                                             "/dev/video10", "/dev/video11"}));
}

}  // namespace
