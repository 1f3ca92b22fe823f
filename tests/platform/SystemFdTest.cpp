// A descriptor of the system handed to a caller (a frame's DMA-buf) is
// closed by the system's close, never through the platform, exactly once.
#include "platform/SystemFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/CountedCloses.h"

namespace ox::platform {
namespace {

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

class SystemFdTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  void TearDown() override {
    for (int fd : ends) {
      if (IsOpen(fd)) ::close(fd);
    }
    EXPECT_TRUE(platform.closed.empty()) << "closed through the platform";
  }

  CountedCloses& platform = CountedCloses::Install();
  int ends[2] = {-1, -1};  // a pipe: read end, write end
};

TEST_F(SystemFdTest, OwnersCloseWithTheSystemOnceAtTheLast) {
  {
    SystemFd a(ends[0]);
    SystemFd b(std::move(a));
    EXPECT_FALSE(a.isValid());
    SystemFd c(ends[1]);
    c = std::move(b);  // c's own descriptor goes at once
    EXPECT_FALSE(IsOpen(ends[1]));
    EXPECT_TRUE(IsOpen(ends[0]));
    c = std::move(c);
    EXPECT_EQ(c.get(), ends[0]);
  }
  EXPECT_FALSE(IsOpen(ends[0]));
}

TEST_F(SystemFdTest, ReleaseHandsOverAndResetReplaces) {
  SystemFd owner(ends[0]);
  EXPECT_EQ(owner.release(), ends[0]);
  EXPECT_FALSE(owner.isValid());
  owner.reset();
  EXPECT_TRUE(IsOpen(ends[0]));

  owner.reset(ends[0]);
  owner.reset(ends[0]);  // the same descriptor stays open
  EXPECT_TRUE(IsOpen(ends[0]));
  owner.reset(ends[1]);
  EXPECT_FALSE(IsOpen(ends[0]));
  EXPECT_EQ(owner.get(), ends[1]);
}

TEST_F(SystemFdTest, CloseReportsTheSystemsAnswer) {
  SystemFd owner(ends[0]);
  EXPECT_EQ(owner.close(), 0);
  EXPECT_FALSE(owner.isValid());
  EXPECT_FALSE(IsOpen(ends[0]));
  errno = 0;
  EXPECT_EQ(owner.close(), -1);
  EXPECT_EQ(errno, EBADF);
}

// The duplicate reaches the same file, is closed on exec, and outlives
// neither more nor less than its own owner.
TEST_F(SystemFdTest, DuplicateIsASecondDescriptorOfTheSameFile) {
  {
    const SystemFd copy = SystemFd::Duplicate(ends[1]);
    ASSERT_TRUE(copy.isValid());
    EXPECT_NE(copy.get(), ends[1]);
    EXPECT_EQ(::fcntl(copy.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ASSERT_EQ(::write(copy.get(), "frame", 5), 5);
  }
  EXPECT_TRUE(IsOpen(ends[1]));
  char bytes[5] = {};
  ASSERT_EQ(::read(ends[0], bytes, sizeof bytes), 5);
  EXPECT_EQ(std::string(bytes, 5), "frame");

  for (int bad : {-1, ends[1]}) {
    if (bad >= 0) ::close(bad);
    errno = 0;
    EXPECT_FALSE(SystemFd::Duplicate(bad).isValid()) << bad;
    EXPECT_EQ(errno, EBADF) << bad;
  }
}

}  // namespace
}  // namespace ox::platform
