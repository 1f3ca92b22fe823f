// What every owner of a descriptor does, whatever closes it: exactly one
// owner at a time, moves hand it on, the last owner closes it once, and a
// released descriptor is never closed here again.
#pragma once

#include <utility>

namespace ox::platform {

// `Close` is called with each descriptor the owner lets go of.
template <typename Close>
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& other) noexcept : fd(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd; }
  bool isValid() const { return fd >= 0; }
  // Gives the descriptor up without closing it; the caller owns it now.
  [[nodiscard]] int release() { return std::exchange(fd, -1); }
  // Closes the descriptor held and takes `newFd` instead. Taking the one
  // already held keeps it open.
  void reset(int newFd = -1) {
    const int old = std::exchange(fd, newFd);
    if (old >= 0 && old != newFd) Close{}(old);
  }

 private:
  int fd = -1;
};

}  // namespace ox::platform
