// The virtual board: the platform that answers the library from a simulated
// board (a tree of system paths, simulated devices, a USB bus, a virtual
// clock) instead of the kernel. Boards are built from board files; see
// virtual/Board.h for the ways to load one.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "virtual/CharDevice.h"
#include "virtual/PathTree.h"
#include "virtual/VirtualUsbHost.h"

namespace ox::virt {

class VirtualPlatform : public platform::Platform {
 public:
  // Descriptors of the board start here, far above any real descriptor of
  // the process, so that a mix-up shows as EBADF and never as another file.
  static constexpr int kFirstDescriptor = 1 << 20;

  VirtualPlatform();
  ~VirtualPlatform() override;

  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  platform::PathStatus Stat(const std::string& path) override;
  platform::PathStatus LinkStatus(const std::string& path) override;
  std::optional<std::string> ReadLink(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  int WriteFile(const std::string& path, const std::string& content) override;

  int Open(const std::string& path, int flags) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  int FileStatus(int fd, platform::PathStatus& status) override;
  int Lockf(int fd, int command, off_t length) override;
  ssize_t Read(int fd, void* buffer, size_t length) override;
  ssize_t Write(int fd, const void* buffer, size_t length) override;

  // Answers "udevadm info -q path|name -n <node>" and "cat <path>..."; any
  // other command is not found (exit status 127). No shell is run.
  platform::CommandResult RunCommand(const std::string& command) override;

  void SleepFor(std::chrono::nanoseconds duration) override;
  std::chrono::nanoseconds MonotonicNow() override;

  // Stands the board's own elements in for the platform's sources ("v4l2src"
  // becomes "oxvirtualsrc"); other factories come from GStreamer.
  GstElement* MakeElement(const std::string& factory, const std::string& name) override;

  platform::UsbHost& Usb() override { return usb; }
  VirtualUsbHost& UsbBus() { return usb; }
  bool IsVirtual() const override { return true; }

  // --- building the board (0 or an errno, as PathTree) -------------------
  int AddDirectory(const std::string& path);
  int AddFile(const std::string& path, const std::string& content, bool writable = false);
  int AddLink(const std::string& path, const std::string& target);
  int AddCharDevice(const std::string& path, unsigned major, unsigned minor,
                    std::shared_ptr<CharDevice> device);
  // The physical path a path leads to, as realpath(3); nullopt with errno.
  std::optional<std::string> RealPath(const std::string& path);

  // GPIO lines of the board wired to a device (a module's loader line):
  // `set` drives the line and answers 0 or an errno. SetGpioLine answers
  // ENOENT for a chip or line the board does not have.
  using GpioLine = std::function<int(int value)>;
  void AddGpioLine(const std::string& chip, unsigned offset, GpioLine set);
  int SetGpioLine(const std::string& chip, unsigned offset, int value);
  // The device behind a character device node, or null.
  std::shared_ptr<CharDevice> DeviceAt(const std::string& path);

  // --- faults -------------------------------------------------------------
  // Listing `directory` fails with `error` (EACCES: no read permission).
  int DenyListing(const std::string& directory, int error = EACCES);
  // Opening `path` fails with `error` (EACCES: a node whose owner, group and
  // mode leave this user out); its status and its directory entry stay.
  int DenyOpening(const std::string& path, int error = EACCES);
  // The entry stays listed by its directory but cannot be reached (ENOENT),
  // as a node that disappears between readdir and open.
  int MakeVanish(const std::string& path);
  // Removes an entry at run time (an unplugged device's node, a sysfs file).
  int RemovePath(const std::string& path);
  // The next `count` ioctls on the device node at `path` fail with `error`;
  // with a `request`, the next `count` of that request alone.
  int FailNextIoctls(const std::string& path, int count, int error, unsigned long request = 0);

 private:
  struct OpenFile;
  std::shared_ptr<OpenFile> Descriptor(int fd);

  std::mutex mutex;  // the tree and the descriptor table
  PathTree tree;
  std::map<int, std::shared_ptr<OpenFile>> descriptors;
  std::map<std::pair<std::string, unsigned>, GpioLine> gpioLines;
  VirtualUsbHost usb;
  std::atomic<int64_t> clockNs;
};

}  // namespace ox::virt
