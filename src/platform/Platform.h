// The one boundary between the library and the operating system.
//
// Everything that touches a system path (/dev, /sys, /proc, /etc), a device
// node, a shell command, a protocol wait, a GStreamer element or the USB bus
// goes through ox::platform::Current(). LinuxPlatform passes each request to
// the kernel; VirtualPlatform answers it from a simulated board. Requests and
// answers use the kernel's own structures and errno semantics so that the
// code above this interface is the code that runs on a board.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace ox::platform {

enum class PathType { Missing, Regular, Directory, Symlink, CharDevice, Other };

struct PathStatus {
  PathType type = PathType::Missing;
  unsigned major = 0;  // character devices only
  unsigned minor = 0;
  uint64_t size = 0;  // regular files only
};

struct CommandResult {
  bool started = false;  // false when the shell could not be run at all
  int waitStatus = -1;   // as returned by waitpid()/pclose()
  std::string output;    // everything the command wrote to standard output
};

// One device on the USB bus, as the USB library reports it.
struct UsbDeviceInfo {
  uint8_t bus = 0;
  uint8_t address = 0;         // device address on its bus; a new one at every enumeration
  std::vector<uint8_t> ports;  // port chain from the root hub, at most 7
  int speed = 0;               // libusb_speed value (0 unknown ... 5 super-plus)
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t bcdDevice = 0;
  uint8_t deviceClass = 0;
  uint8_t numConfigurations = 0;
};

// An opened USB device. Results follow libusb: 0 or a byte count on success,
// a negative LIBUSB_ERROR_* code on failure.
class UsbDeviceHandle {
 public:
  virtual ~UsbDeviceHandle() = default;
  virtual int ClaimInterface(int interface) = 0;
  virtual int ReleaseInterface(int interface) = 0;
  virtual int KernelDriverActive(int interface) = 0;
  virtual int DetachKernelDriver(int interface) = 0;
  virtual int AttachKernelDriver(int interface) = 0;
  virtual int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                              uint8_t* data, uint16_t length, unsigned timeoutMs) = 0;
  virtual int GetConfiguration(int& configuration) = 0;
  virtual int SetConfiguration(int configuration) = 0;
  virtual int SetInterfaceAltSetting(int interface, int altSetting) = 0;
  virtual int ClearHalt(uint8_t endpoint) = 0;
  // A port reset; the handle stays usable when the device comes back as
  // the same device.
  virtual int ResetDevice() = 0;
  // Bulk and interrupt transfers on `endpoint` (bit 7 set: from the
  // device): 0 with `transferred` bytes moved (also on a time-out, which
  // may have moved some), or a negative LIBUSB_ERROR_* code.
  virtual int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                           unsigned timeoutMs) = 0;
  virtual int InterruptTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                                unsigned timeoutMs) = 0;
};

class UsbHost {
 public:
  virtual ~UsbHost() = default;
  // Fills `devices` with every device on every bus; returns 0 or a negative
  // LIBUSB_ERROR_* code when the USB library cannot be used.
  virtual int ListDevices(std::vector<UsbDeviceInfo>& devices) = 0;
  // Opens the device at `bus` with the given port chain. Returns nullptr and
  // stores a LIBUSB_ERROR_* code in `error` on failure.
  virtual std::unique_ptr<UsbDeviceHandle> Open(const UsbDeviceInfo& device, int& error) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- system paths --------------------------------------------------------
  // Names of the entries of a directory (without "." and ".."), in the order
  // the file system gives them; nullopt with errno set when it cannot be read.
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // Status of a path, following symbolic links as stat(2) does.
  virtual PathStatus Stat(const std::string& path) = 0;
  // Status of the path itself, as lstat(2) does.
  virtual PathStatus LinkStatus(const std::string& path) = 0;
  // Target of a symbolic link; nullopt with errno set otherwise.
  virtual std::optional<std::string> ReadLink(const std::string& path) = 0;
  // Whole content of a file (sysfs attribute, procfs entry, device tree
  // property); nullopt with errno set when it cannot be opened or read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Writes a system file such as a sysfs attribute; 0, or -1 with errno set.
  virtual int WriteFile(const std::string& path, const std::string& content) = 0;

  // --- device nodes --------------------------------------------------------
  // open(2)/close(2)/ioctl(2)/fstat(2)/lockf(3) on device nodes: the result
  // and errno are the kernel's.
  virtual int Open(const std::string& path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int FileStatus(int fd, PathStatus& status) = 0;
  virtual int Lockf(int fd, int command, off_t length) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t length) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t length) = 0;

  // --- processes -----------------------------------------------------------
  // Runs `command` through the system shell and collects its standard output.
  virtual CommandResult RunCommand(const std::string& command) = 0;

  // --- time ----------------------------------------------------------------
  // Every protocol wait goes through here; on the virtual board the clock
  // advances at once instead of sleeping.
  virtual void SleepFor(std::chrono::nanoseconds duration) = 0;
  // Monotonic clock of the board (virtual time on the virtual board).
  virtual std::chrono::nanoseconds MonotonicNow() = 0;

  // --- GStreamer -----------------------------------------------------------
  // gst_element_factory_make(); the virtual board supplies its own sources
  // for its video nodes. Returns a floating reference or nullptr.
  virtual GstElement* MakeElement(const std::string& factory, const std::string& name) = 0;

  // --- USB -----------------------------------------------------------------
  virtual UsbHost& Usb() = 0;

  // Whether this is the simulated board.
  virtual bool IsVirtual() const = 0;
};

// The process-wide platform, chosen on first use: the virtual board when
// ORVANESDK_VIRTUAL_BOARD is set ("default" or a board file), loaded from
// liborvanesdk-virtual.so beside the library; Linux otherwise.
Platform& Current();

// Why the process-wide platform reaches no device, or "" when it does: the
// virtual board was asked for but cannot be loaded, and every request fails
// with ELIBACC. The entry points log it.
std::string UnavailableReason();

// Installs `platform` as the process-wide platform. Only for tests and tools
// that must choose before the first call into the library; replacing a
// platform that is already in use is not supported.
void Install(std::unique_ptr<Platform> platform);

}  // namespace ox::platform
