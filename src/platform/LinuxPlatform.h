// The platform of a real board: every request goes to the kernel.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace ox::platform {

// Overrides every pure virtual of Platform, so it is a concrete platform that can be handed to
// Install.
class LinuxPlatform : public Platform {
 public:
  LinuxPlatform();
  ~LinuxPlatform() override;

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

  void SleepFor(std::chrono::nanoseconds duration) override;
  std::chrono::nanoseconds MonotonicNow() override;

  GstElement* MakeElement(const std::string& factory, const std::string& name) override;

  UsbHost& Usb() override;
  // Code that branches on IsVirtual takes the real-board path here; UnavailablePlatform answers
  // true instead.
  bool IsVirtual() const override { return false; }

 private:
  // Owned by the platform and destroyed with it.
  std::unique_ptr<UsbHost> usb;
};

}  // namespace ox::platform
