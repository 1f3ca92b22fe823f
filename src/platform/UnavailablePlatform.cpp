/*
 * Answers every Platform request with a failure: int and ssize_t calls give -1, the rest an empty
 * PathStatus or CommandResult, nullopt or nullptr, with errno set to ELIBACC except in
 * MakeElement, and the USB host reports LIBUSB_ERROR_NOT_SUPPORTED. Only time works: SleepFor
 * advances an atomic nanosecond counter that MonotonicNow reads, so waits return at once while the
 * clock still moves forward.
 */
#include "platform/UnavailablePlatform.h"

#include <libusb.h>

#include <cerrno>

namespace ox::platform {
namespace {

// ELIBACC: "cannot access a needed shared library", which is the case.
constexpr int kError = ELIBACC;

// Shared by every int- and ssize_t-returning request; -1 converts to ssize_t unchanged.
int Fail() {
  errno = kError;
  return -1;
}

}  // namespace

class UnavailablePlatform::NoUsb : public UsbHost {
 public:
  // Cleared so a caller never sees stale entries beside the error code.
  int ListDevices(std::vector<UsbDeviceInfo>& devices) override {
    devices.clear();
    return LIBUSB_ERROR_NOT_SUPPORTED;
  }
  std::unique_ptr<UsbDeviceHandle> Open(const UsbDeviceInfo&, int& error) override {
    error = LIBUSB_ERROR_NOT_SUPPORTED;
    return nullptr;
  }
};

UnavailablePlatform::UnavailablePlatform(std::string reason)
    : reason(std::move(reason)), usb(std::make_unique<NoUsb>()) {}

UnavailablePlatform::~UnavailablePlatform() = default;

std::optional<std::vector<std::string>> UnavailablePlatform::ListDirectory(const std::string&) {
  errno = kError;
  return std::nullopt;
}

PathStatus UnavailablePlatform::Stat(const std::string&) {
  errno = kError;
  // A default PathStatus has type Missing, so callers that test only the type treat the path as
  // absent; errno gives the cause.
  return {};
}

PathStatus UnavailablePlatform::LinkStatus(const std::string&) {
  errno = kError;
  return {};
}

std::optional<std::string> UnavailablePlatform::ReadLink(const std::string&) {
  errno = kError;
  return std::nullopt;
}

std::optional<std::string> UnavailablePlatform::ReadFile(const std::string&) {
  errno = kError;
  return std::nullopt;
}

int UnavailablePlatform::WriteFile(const std::string&, const std::string&) {
  return Fail();
}
int UnavailablePlatform::Open(const std::string&, int) {
  return Fail();
}
int UnavailablePlatform::Close(int) {
  return Fail();
}
int UnavailablePlatform::Ioctl(int, unsigned long, void*) {
  return Fail();
}
int UnavailablePlatform::FileStatus(int, PathStatus&) {
  return Fail();
}
int UnavailablePlatform::Lockf(int, int, off_t) {
  return Fail();
}
ssize_t UnavailablePlatform::Read(int, void*, size_t) {
  return Fail();
}
ssize_t UnavailablePlatform::Write(int, const void*, size_t) {
  return Fail();
}

CommandResult UnavailablePlatform::RunCommand(const std::string&) {
  errno = kError;
  // started stays false, the same answer as when the shell could not be run.
  return {};
}

void UnavailablePlatform::SleepFor(std::chrono::nanoseconds duration) {
  // Zero and negative durations are ignored so the clock never goes back: SleepFor(5ms) then
  // SleepFor(-1ms) leaves MonotonicNow at 5000000 ns. The atomic add lets concurrent sleeps sum.
  if (duration.count() > 0) clockNs += duration.count();
}

std::chrono::nanoseconds UnavailablePlatform::MonotonicNow() {
  return std::chrono::nanoseconds(clockNs.load());
}

GstElement* UnavailablePlatform::MakeElement(const std::string&, const std::string&) {
  // errno is left untouched here, unlike the other failing requests.
  return nullptr;
}

UsbHost& UnavailablePlatform::Usb() {
  return *usb;
}

}  // namespace ox::platform
