// A descriptor opened through the platform is closed through it exactly
// once, whichever owner ends up with it, and never after it was released.
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/CountedCloses.h"

namespace ox::platform {
namespace {

class UniqueFdTest : public ::testing::Test {
 protected:
  int OpenNull() {
    const int fd = Current().Open("/dev/null", O_RDWR);
    EXPECT_GE(fd, 0);
    return fd;
  }

  CountedCloses& platform = CountedCloses::Install();
};

TEST_F(UniqueFdTest, MovesCloseEachDescriptorOnceAtItsLastOwner) {
  const int first = OpenNull();
  const int second = OpenNull();
  {
    UniqueFd a(first);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(b.get(), first);

    UniqueFd c(second);
    c = std::move(b);  // c's own descriptor goes at once
    EXPECT_EQ(platform.closed, std::vector<int>{second});
    EXPECT_EQ(c.get(), first);

    c = std::move(c);  // nothing changes hands
    EXPECT_EQ(c.get(), first);
    EXPECT_EQ(platform.closed, std::vector<int>{second});
  }
  EXPECT_EQ(platform.closed, (std::vector<int>{second, first}));
}

TEST_F(UniqueFdTest, ReleasedDescriptorIsTheCallersToClose) {
  const int fd = OpenNull();
  int released = -1;
  {
    UniqueFd owner(fd);
    released = owner.release();
    EXPECT_FALSE(owner.isValid());
    EXPECT_EQ(owner.release(), -1);
  }
  EXPECT_EQ(released, fd);
  EXPECT_TRUE(platform.closed.empty());
  EXPECT_EQ(Current().Close(released), 0);  // still open until now
}

TEST_F(UniqueFdTest, ResetClosesWhatItHeldAndKeepsWhatItTakes) {
  const int first = OpenNull();
  const int second = OpenNull();
  UniqueFd owner(first);
  owner.reset(second);
  EXPECT_EQ(platform.closed, std::vector<int>{first});
  EXPECT_EQ(owner.get(), second);
  owner.reset(second);  // the same descriptor stays open
  EXPECT_EQ(platform.closed, std::vector<int>{first});
  owner.reset();
  EXPECT_EQ(platform.closed, (std::vector<int>{first, second}));
  EXPECT_FALSE(owner.isValid());
  owner.reset();  // nothing held, nothing closed
  EXPECT_EQ(platform.closed.size(), 2u);
}

}  // namespace
}  // namespace ox::platform
