// A simulated character device behind a node of the virtual board's /dev.
//
// Results follow the kernel's file operations: 0 or a positive count on
// success, a negative errno on failure. The platform turns them into the
// -1-and-errno convention of the system calls.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace ox::virt {

// "Fail the next N requests with errno E": a fault a test arms on a device.
class InjectedFailures {
 public:
  void Arm(int count, int error);
  // The errno to fail the current request with, or 0 to let it through.
  int Take();

 private:
  std::mutex mutex;
  int remaining = 0;
  int error = 0;
};

// One open descriptor of a device. Devices with per-descriptor state (an
// I2C adapter's target address, say) return their own; the default one
// forwards every call to the device.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  virtual int Ioctl(unsigned long request, void* argument) = 0;
  virtual ssize_t Read(void* buffer, size_t length) = 0;
  virtual ssize_t Write(const void* buffer, size_t length) = 0;
};

class CharDevice : public std::enable_shared_from_this<CharDevice> {
 public:
  virtual ~CharDevice() = default;

  // Opens a descriptor; `flags` are open(2)'s. Returns 0 and sets `file`, or
  // a negative errno.
  virtual int Open(int flags, std::unique_ptr<DeviceFile>& file);

  virtual int Ioctl(unsigned long request, void* argument) = 0;
  // Drivers without read or write (uvcvideo among them) answer EINVAL.
  virtual ssize_t Read(void* buffer, size_t length);
  virtual ssize_t Write(const void* buffer, size_t length);

  // Faults armed on the device's ioctls, on every request or on one; the
  // platform consults them before the request reaches the device.
  InjectedFailures& IoctlFaults() { return ioctlFaults; }
  InjectedFailures& IoctlFaults(unsigned long request);
  // The errno of the fault armed for `request`, or 0 to let it through.
  int TakeIoctlFault(unsigned long request);

 private:
  InjectedFailures ioctlFaults;
  std::mutex requestFaultsMutex;
  std::map<unsigned long, InjectedFailures> requestFaults;
};

}  // namespace ox::virt
