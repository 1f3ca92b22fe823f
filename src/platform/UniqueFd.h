// Owns a descriptor opened through the platform and closes it through the
// platform when it goes out of scope.
#pragma once

#include <utility>

#include "platform/Platform.h"

namespace ox::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd; }
  bool isValid() const { return fd >= 0; }
  void reset() {
    if (fd >= 0) Current().Close(fd);
    fd = -1;
  }

 private:
  int fd = -1;
};

}  // namespace ox::platform
