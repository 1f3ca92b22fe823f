// Runs a measurement in a child process of its own and hands its result
// back: the platform and the camera manager are process-wide, so each board
// a benchmark measures needs a fresh process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <type_traits>

// The value `measure()` returns in a forked child; `failed` when the child
// does not report one.
template <typename Result, typename Measure>
Result MeasureInChild(Measure measure, Result failed) {
  static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe as bytes");
  int fds[2];
  if (pipe(fds) != 0) return failed;
  std::fflush(stdout);  // the child must not print what the parent has buffered
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const Result result = measure();
    const ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == sizeof result ? 0 : 1);
  }
  close(fds[1]);
  Result result = failed;
  if (read(fds[0], &result, sizeof result) != sizeof result) result = failed;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}
