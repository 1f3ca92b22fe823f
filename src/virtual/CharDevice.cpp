/*
 * Gives each open of a device a descriptor that forwards every call to the device, and keeps the
 * ioctl faults a test arms. There is one device-wide counter and one counter per request code,
 * each guarded by its own mutex, and the per-request counter is consulted first.
 */
#include "virtual/CharDevice.h"

namespace ox::virt {
namespace {

// The descriptor of a device without per-descriptor state. It keeps the
// device alive, as an open file keeps its driver's device after an unplug.
class ForwardingFile : public DeviceFile {
 public:
  explicit ForwardingFile(std::shared_ptr<CharDevice> device) : device(std::move(device)) {}
  int Ioctl(unsigned long request, void* argument) override {
    return device->Ioctl(request, argument);
  }
  ssize_t Read(void* buffer, size_t length) override { return device->Read(buffer, length); }
  ssize_t Write(const void* buffer, size_t length) override {
    return device->Write(buffer, length);
  }

 private:
  std::shared_ptr<CharDevice> device;
};

}  // namespace

// Re-arming overwrites whatever was left, and a count of 0 or less disarms.
void InjectedFailures::Arm(int count, int errorNumber) {
  std::lock_guard lock(mutex);
  remaining = count;
  error = errorNumber;
}

int InjectedFailures::Take() {
  std::lock_guard lock(mutex);
  if (remaining <= 0) return 0;
  --remaining;
  return error;
}

// operator[] makes an unarmed entry for a new request code; std::map nodes do not move, so the
// returned reference stays valid after the lock is released.
InjectedFailures& CharDevice::IoctlFaults(unsigned long request) {
  std::lock_guard lock(requestFaultsMutex);
  return requestFaults[request];
}

int CharDevice::TakeIoctlFault(unsigned long request) {
  {
    std::lock_guard lock(requestFaultsMutex);
    const auto found = requestFaults.find(request);
    if (found != requestFaults.end()) {
      // A per-request fault wins, and then the device-wide counter is not consumed.
      if (const int error = found->second.Take()) return error;
    }
  }
  return ioctlFaults.Take();
}

int CharDevice::Open(int, std::unique_ptr<DeviceFile>& file) {
  // shared_from_this needs the device to be owned by a shared_ptr already; `flags` play no part.
  file = std::make_unique<ForwardingFile>(shared_from_this());
  return 0;
}

ssize_t CharDevice::Read(void*, size_t) {
  return -EINVAL;
}

ssize_t CharDevice::Write(const void*, size_t) {
  return -EINVAL;
}

}  // namespace ox::virt
