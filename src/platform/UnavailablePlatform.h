// The platform of a process that asked for the virtual board when the board
// cannot be loaded (liborvanesdk-virtual.so missing, or of another build).
// It reaches no device and runs nothing: every request fails with ELIBACC,
// so that the library reports failures instead of touching the real board
// the user did not ask for. Its reason is what the entry points log.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace ox::platform {

class UnavailablePlatform : public Platform {
 public:
  explicit UnavailablePlatform(std::string reason);
  ~UnavailablePlatform() override;

  const std::string& Reason() const { return reason; }

  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  PathStatus Stat(const std::string& path) override;
  PathStatus LinkStatus(const std::string& path) override;
  std::optional<std::string> ReadLink(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  int WriteFile(const std::string& path, const std::string& content) override;

  int Open(const std::string& path, int flags) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  int FileStatus(int fd, PathStatus& status) override;
  int Lockf(int fd, int command, off_t length) override;
  ssize_t Read(int fd, void* buffer, size_t length) override;
  ssize_t Write(int fd, const void* buffer, size_t length) override;

  CommandResult RunCommand(const std::string& command) override;

  // Time is virtual, as on the board that was asked for.
  void SleepFor(std::chrono::nanoseconds duration) override;
  std::chrono::nanoseconds MonotonicNow() override;

  GstElement* MakeElement(const std::string& factory, const std::string& name) override;
  UsbHost& Usb() override;
  bool IsVirtual() const override { return true; }

 private:
  class NoUsb;

  std::string reason;
  std::unique_ptr<UsbHost> usb;
  std::atomic<int64_t> clockNs{0};
};

}  // namespace ox::platform
