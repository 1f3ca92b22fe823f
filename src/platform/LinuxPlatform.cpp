/*
 * Implements the platform interface with direct Linux system calls, so higher layers reach real
 * files and devices through it. Only the USB host is a separate object, created with the platform
 * and owned by it. Status calls translate struct stat into PathStatus, and file reads and writes
 * loop until complete. Failures come back as std::nullopt, -1 or a default PathStatus, with errno
 * left from the failing call.
 */
#include "platform/LinuxPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <gst/gst.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/HostCommand.h"
#include "platform/LinuxUsbHost.h"

namespace ox::platform {
namespace {

PathStatus ToPathStatus(const struct stat& st) {
  PathStatus status;
  // Size is filled only for regular files and device numbers only for character devices; other
  // fields keep their defaults.
  if (S_ISREG(st.st_mode)) {
    status.type = PathType::Regular;
    status.size = static_cast<uint64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    status.type = PathType::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    status.type = PathType::Symlink;
  } else if (S_ISCHR(st.st_mode)) {
    status.type = PathType::CharDevice;
    status.major = major(st.st_rdev);
    status.minor = minor(st.st_rdev);
  } else {
    status.type = PathType::Other;
  }
  return status;
}

// Closes a descriptor when it goes out of scope.
class ScopedFd {
 public:
  // Takes ownership of the descriptor; a negative value means there is nothing to close.
  explicit ScopedFd(int fd) : fd(fd) {}
  ~ScopedFd() {
    if (fd >= 0) ::close(fd);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd; }

 private:
  int fd;
};

}  // namespace

LinuxPlatform::LinuxPlatform() : usb(std::make_unique<LinuxUsbHost>()) {}
LinuxPlatform::~LinuxPlatform() = default;

std::optional<std::vector<std::string>> LinuxPlatform::ListDirectory(const std::string& path) {
  // closedir as the deleter closes the directory on every return path.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  return names;
}

PathStatus LinuxPlatform::Stat(const std::string& path) {
  struct stat st {};
  // A missing path or failed stat yields the default PathStatus.
  if (::stat(path.c_str(), &st) != 0) return {};
  return ToPathStatus(st);
}

PathStatus LinuxPlatform::LinkStatus(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return ToPathStatus(st);
}

std::optional<std::string> LinuxPlatform::ReadLink(const std::string& path) {
  std::array<char, 4096> target{};
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length < 0) return std::nullopt;
  // readlink writes no terminator. A result that fills the whole buffer may have been cut, so it
  // is reported as too long rather than returned shortened.
  if (static_cast<size_t>(length) == target.size()) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return std::string(target.data(), static_cast<size_t>(length));
}

std::optional<std::string> LinuxPlatform::ReadFile(const std::string& path) {
  // sysfs and procfs report a size of 0 or 4096 whatever the content, so
  // read until the end instead of trusting the size.
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string content;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(chunk.data(), static_cast<size_t>(got));
  }
  return content;
}

int LinuxPlatform::WriteFile(const std::string& path, const std::string& content) {
  // There is no O_CREAT or O_TRUNC: only an existing file is written, from its start, and it is
  // never shortened.
  ScopedFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return -1;
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t put = ::write(fd.get(), content.data() + written, content.size() - written);
    if (put < 0) {
      // Interrupted writes are retried, and partial writes continue from where they stopped.
      if (errno == EINTR) continue;
      return -1;
    }
    written += static_cast<size_t>(put);
  }
  return 0;
}

int LinuxPlatform::Open(const std::string& path, int flags) {
  // O_CLOEXEC is added to every descriptor opened here, so commands started later do not inherit
  // device nodes.
  return ::open(path.c_str(), flags | O_CLOEXEC);
}

int LinuxPlatform::Close(int fd) {
  return ::close(fd);
}

int LinuxPlatform::Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result == -1 && errno == EINTR);
  return result;
}

int LinuxPlatform::FileStatus(int fd, PathStatus& status) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  status = ToPathStatus(st);
  return 0;
}

int LinuxPlatform::Lockf(int fd, int command, off_t length) {
  return ::lockf(fd, command, length);
}

// Read and Write pass results through unchanged, including -1 with EINTR.
ssize_t LinuxPlatform::Read(int fd, void* buffer, size_t length) {
  return ::read(fd, buffer, length);
}

ssize_t LinuxPlatform::Write(int fd, const void* buffer, size_t length) {
  return ::write(fd, buffer, length);
}

CommandResult LinuxPlatform::RunCommand(const std::string& command) {
  return RunShellCommand(command);
}

void LinuxPlatform::SleepFor(std::chrono::nanoseconds duration) {
  // sleep_for resumes after a signal until the whole time has passed.
  std::this_thread::sleep_for(duration);
}

std::chrono::nanoseconds LinuxPlatform::MonotonicNow() {
  // steady_clock does not jump with wall-clock changes, so differences between two values measure
  // elapsed time.
  return std::chrono::steady_clock::now().time_since_epoch();
}

GstElement* LinuxPlatform::MakeElement(const std::string& factory, const std::string& name) {
  // GStreamer is initialized on first use, without command-line arguments.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  // An empty name becomes null, which lets GStreamer give the element a unique name.
  return gst_element_factory_make(factory.c_str(), name.empty() ? nullptr : name.c_str());
}

UsbHost& LinuxPlatform::Usb() {
  // Returns the host made in the constructor; the reference stays valid as long as this platform
  // exists.
  return *usb;
}

}  // namespace ox::platform
