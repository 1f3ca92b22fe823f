// A platform that passes every request to another one. Tests and
// benchmarks derive from it to watch or adjust a few requests (the elements
// a pipeline is made of, say) on an otherwise unchanged board.
#pragma once

#include <memory>
#include <utility>

#include "platform/Platform.h"

// Every override calls the same member of the wrapped platform with its arguments unchanged and
// returns that result, so a derived class overrides only the requests it watches or alters and
// calls the base version to let the rest through, as OneFailure and CountedCloses do.
class ForwardingPlatform : public ox::platform::Platform {
 public:
  // Takes ownership of the wrapped platform, which is destroyed with the wrapper; it must not be
  // null, since every method calls through it.
  explicit ForwardingPlatform(std::unique_ptr<ox::platform::Platform> inner)
      : inner(std::move(inner)) {}

  using PathStatus = ox::platform::PathStatus;

  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    return inner->ListDirectory(path);
  }
  PathStatus Stat(const std::string& path) override { return inner->Stat(path); }
  PathStatus LinkStatus(const std::string& path) override { return inner->LinkStatus(path); }
  std::optional<std::string> ReadLink(const std::string& path) override {
    return inner->ReadLink(path);
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    return inner->ReadFile(path);
  }
  int WriteFile(const std::string& path, const std::string& content) override {
    return inner->WriteFile(path, content);
  }
  int Open(const std::string& path, int flags) override { return inner->Open(path, flags); }
  // Derived classes that record closes call this after recording, so the descriptor is still
  // really closed by the inner platform.
  int Close(int fd) override { return inner->Close(fd); }
  // The request and argument pointer reach the inner platform untouched, so any structure the
  // inner one fills is visible to the caller and to an override that reads it afterwards.
  int Ioctl(int fd, unsigned long request, void* argument) override {
    return inner->Ioctl(fd, request, argument);
  }
  int FileStatus(int fd, PathStatus& status) override { return inner->FileStatus(fd, status); }
  int Lockf(int fd, int command, off_t length) override {
    return inner->Lockf(fd, command, length);
  }
  ssize_t Read(int fd, void* buffer, size_t length) override {
    return inner->Read(fd, buffer, length);
  }
  ssize_t Write(int fd, const void* buffer, size_t length) override {
    return inner->Write(fd, buffer, length);
  }
  ox::platform::CommandResult RunCommand(const std::string& command) override {
    return inner->RunCommand(command);
  }
  void SleepFor(std::chrono::nanoseconds duration) override { inner->SleepFor(duration); }
  std::chrono::nanoseconds MonotonicNow() override { return inner->MonotonicNow(); }
  GstElement* MakeElement(const std::string& factory, const std::string& name) override {
    return inner->MakeElement(factory, name);
  }
  // Hands back the inner platform's USB host itself, so USB requests bypass the wrapper entirely.
  ox::platform::UsbHost& Usb() override { return inner->Usb(); }
  // Reports the inner platform's answer, so code asking whether it runs on the virtual board sees
  // through the wrapper.
  bool IsVirtual() const override { return inner->IsVirtual(); }

 private:
  std::unique_ptr<ox::platform::Platform> inner;
};
