/*
 * Serves the library's file, device, command and clock calls from an in-memory board instead of
 * the kernel. One mutex guards the path tree and the descriptor table. Descriptors map to shared
 * OpenFile records, so a device's read, write or ioctl can run after the lock is released while a
 * concurrent Close only drops the table's reference. Every call into simulated device code goes
 * through Contained, which turns a thrown exception into EIO and a report on stderr. Returned then
 * turns a device's negative-errno result into the system-call form of -1 with errno set.
 */
#include "virtual/VirtualPlatform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "virtual/BoardCommands.h"
#include "virtual/BoardElements.h"

namespace ox::virt {

using platform::PathStatus;
using platform::PathType;

// Per-descriptor state. Character devices get a DeviceFile from their driver's Open. Regular files
// and directories are served straight from the node's content.
struct VirtualPlatform::OpenFile {
  std::string path;  // as it was opened, for reports
  // The shared pointer keeps the node object alive for this descriptor even if the tree lets go of
  // it.
  std::shared_ptr<PathNode> node;
  std::shared_ptr<CharDevice> device;
  std::unique_ptr<DeviceFile> file;  // character devices only
  int accessMode = O_RDONLY;
  size_t offset = 0;  // regular files
};

namespace {

// Size is filled only for regular files, and major/minor only for character devices; every other
// field keeps its default.
PathStatus StatusOf(const PathNode& node) {
  PathStatus status;
  status.type = node.type;
  if (node.type == PathType::Regular) status.size = node.content.size();
  if (node.type == PathType::CharDevice) {
    status.major = node.major;
    status.minor = node.minor;
  }
  return status;
}

// Lets a failing branch set errno and return in one expression, as in Fail(ENOENT, -1).
template <typename T>
T Fail(int error, T result) {
  errno = error;
  return result;
}

// A device's result (a negative errno on failure) as a system call returns it.
template <typename T>
T Returned(T result) {
  // Example: a device answering -ENXIO makes this return -1 with errno ENXIO, while a byte count
  // such as 12 passes through unchanged.
  return result < 0 ? Fail(static_cast<int>(-result), T{-1}) : result;
}

void ReportContained(const std::string& path, const char* what) {
  std::fprintf(stderr, "OrvaneSDK virtual board: %s: %s; the request fails with EIO\n",
               path.c_str(), what);
}

// Runs a simulated device's part of a request. Whatever the simulation
// throws stops here: the request gets `failure` (EIO, as from a device that
// stops answering), and the board says what happened.
template <typename T, typename Call>
T Contained(const std::string& path, T failure, Call&& call) {
  // The report is made inside the handler: the exception's text dies with it.
  try {
    return call();
  } catch (const std::exception& exception) {
    ReportContained(path, exception.what());
  } catch (...) {
    ReportContained(path, "unknown exception");
  }
  return failure;
}

// accessMode holds flags & O_ACCMODE, so comparing it against the exact modes is enough.
bool CanRead(int accessMode) {
  return accessMode == O_RDONLY || accessMode == O_RDWR;
}
bool CanWrite(int accessMode) {
  return accessMode == O_WRONLY || accessMode == O_RDWR;
}

}  // namespace

// The virtual clock starts at the real steady-clock reading and afterwards moves only through
// SleepFor.
VirtualPlatform::VirtualPlatform()
    : clockNs(std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count()) {}

VirtualPlatform::~VirtualPlatform() = default;

std::optional<std::vector<std::string>> VirtualPlatform::ListDirectory(const std::string& path) {
  std::lock_guard lock(mutex);
  int error = 0;
  auto names = tree.List(path, error);
  // errno is touched only when the listing fails.
  if (!names) errno = error;
  return names;
}

PathStatus VirtualPlatform::Stat(const std::string& path) {
  std::lock_guard lock(mutex);
  // True follows a final symlink, as stat(2) does; LinkStatus passes false to report the link
  // itself.
  const Lookup found = tree.Resolve(path, true);
  if (!found.node) return Fail(found.error, PathStatus{});
  return StatusOf(*found.node);
}

PathStatus VirtualPlatform::LinkStatus(const std::string& path) {
  std::lock_guard lock(mutex);
  const Lookup found = tree.Resolve(path, false);
  if (!found.node) return Fail(found.error, PathStatus{});
  return StatusOf(*found.node);
}

std::optional<std::string> VirtualPlatform::ReadLink(const std::string& path) {
  std::lock_guard lock(mutex);
  const Lookup found = tree.Resolve(path, false);
  if (!found.node) return Fail(found.error, std::optional<std::string>());
  // A node that exists but is not a link gives EINVAL, as readlink(2) does.
  if (found.node->type != PathType::Symlink) return Fail(EINVAL, std::optional<std::string>());
  return found.node->target;
}

std::optional<std::string> VirtualPlatform::ReadFile(const std::string& path) {
  // Going through Open, Read and Close applies open faults, access checks and device drivers
  // exactly as for the library's own descriptors.
  const int fd = Open(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string content;
  char chunk[4096];
  ssize_t got;
  while ((got = Read(fd, chunk, sizeof chunk)) > 0) content.append(chunk, static_cast<size_t>(got));
  // Saved before Close so that the read's error, not anything Close does, is what the caller sees.
  const int error = errno;
  Close(fd);
  if (got < 0) return Fail(error, std::optional<std::string>());
  return content;
}

int VirtualPlatform::WriteFile(const std::string& path, const std::string& content) {
  const int fd = Open(path, O_WRONLY);
  if (fd < 0) return -1;
  // One Write call only: any non-negative count, short or not, makes this return 0.
  const ssize_t put = Write(fd, content.data(), content.size());
  const int error = errno;
  Close(fd);
  return put < 0 ? Fail(error, -1) : 0;
}

int VirtualPlatform::Open(const std::string& path, int flags) {
  std::lock_guard lock(mutex);
  // With O_NOFOLLOW a final link is not followed, so it lands in the Symlink case below and fails
  // with ELOOP.
  const Lookup found = tree.Resolve(path, (flags & O_NOFOLLOW) == 0);
  if (!found.node) return Fail(found.error, -1);
  // An injected open error applies to every node type and is checked before any type rule.
  if (found.node->openError != 0) return Fail(found.node->openError, -1);
  auto open = std::make_shared<OpenFile>();
  open->path = path;
  open->node = found.node;
  open->accessMode = flags & O_ACCMODE;
  switch (found.node->type) {
    case PathType::Symlink: return Fail(ELOOP, -1);  // O_NOFOLLOW on a link
    case PathType::Directory:
      // Directories open only for reading; reads on them fail later with EISDIR.
      if (open->accessMode != O_RDONLY) return Fail(EISDIR, -1);
      break;
    case PathType::Regular:
      if ((flags & O_DIRECTORY) != 0) return Fail(ENOTDIR, -1);
      // Only a write-capable open of a read-only file is refused; reading is always allowed.
      if (CanWrite(open->accessMode) && !found.node->writable) return Fail(EACCES, -1);
      break;
    case PathType::CharDevice: {
      if ((flags & O_DIRECTORY) != 0) return Fail(ENOTDIR, -1);
      // A node without a driver behind its numbers.
      if (!found.node->device) return Fail(ENXIO, -1);
      open->device = found.node->device;
      // The driver's Open runs with the platform mutex held, so it must not call this platform's
      // locking methods; the non-recursive std::mutex would deadlock. A throw becomes -EIO, which
      // is reported as EIO.
      const int result =
          Contained(path, -EIO, [&] { return open->device->Open(flags, open->file); });
      if (result < 0) return Fail(-result, -1);
      break;
    }
    default: return Fail(ENXIO, -1);
  }
  // The lowest free number at or above kFirstDescriptor is taken, so closed numbers are reused.
  // With 1<<20 closed and 1<<20 + 1 still open, the next open gets 1<<20 again.
  int fd = kFirstDescriptor;
  while (descriptors.count(fd)) ++fd;
  // Registered only after every check has passed, so a failed open leaves nothing in the table.
  descriptors.emplace(fd, std::move(open));
  return fd;
}

int VirtualPlatform::Close(int fd) {
  std::shared_ptr<OpenFile> closing;
  {
    std::lock_guard lock(mutex);
    const auto found = descriptors.find(fd);
    if (found == descriptors.end()) return Fail(EBADF, -1);
    // A thread already inside Read or Ioctl holds its own copy, which keeps the OpenFile alive
    // until that call returns.
    closing = std::move(found->second);
    descriptors.erase(found);
  }
  return 0;  // the device's descriptor is released outside the lock
}

std::shared_ptr<VirtualPlatform::OpenFile> VirtualPlatform::Descriptor(int fd) {
  std::lock_guard lock(mutex);
  const auto found = descriptors.find(fd);
  // Returns a copy of the shared pointer, so callers keep using the record after this lock is
  // released.
  return found == descriptors.end() ? nullptr : found->second;
}

int VirtualPlatform::Ioctl(int fd, unsigned long request, void* argument) {
  const std::shared_ptr<OpenFile> open = Descriptor(fd);
  if (!open) return Fail(EBADF, -1);
  // Only character devices have a DeviceFile; regular files and directories answer ENOTTY.
  if (!open->file) return Fail(ENOTTY, -1);
  // A nonzero injected error fails the call without reaching the driver.
  if (const int injected = open->device->TakeIoctlFault(request)) return Fail(injected, -1);
  return Returned(
      Contained(open->path, -EIO, [&] { return open->file->Ioctl(request, argument); }));
}

int VirtualPlatform::FileStatus(int fd, PathStatus& status) {
  const std::shared_ptr<OpenFile> open = Descriptor(fd);
  if (!open) return Fail(EBADF, -1);
  // Locked separately because Descriptor has already released the mutex; the node's fields are
  // read under it.
  std::lock_guard lock(mutex);
  status = StatusOf(*open->node);
  return 0;
}

int VirtualPlatform::Lockf(int fd, int command, off_t) {
  const std::shared_ptr<OpenFile> open = Descriptor(fd);
  if (!open) return Fail(EBADF, -1);
  switch (command) {
    case F_LOCK:
    case F_TLOCK:
      // As with lockf(3), locking needs a descriptor open for writing; the length argument is
      // ignored.
      if (!CanWrite(open->accessMode)) return Fail(EBADF, -1);
      return 0;  // POSIX record locks never conflict within one process
    case F_ULOCK:
    case F_TEST: return 0;
    default: return Fail(EINVAL, -1);
  }
}

ssize_t VirtualPlatform::Read(int fd, void* buffer, size_t length) {
  const std::shared_ptr<OpenFile> open = Descriptor(fd);
  if (!open || !CanRead(open->accessMode)) return Fail(EBADF, ssize_t{-1});
  // Device reads run without the platform mutex, so a driver that blocks does not stall other
  // calls.
  if (open->file) {
    return Returned(
        Contained(open->path, ssize_t{-EIO}, [&] { return open->file->Read(buffer, length); }));
  }
  std::lock_guard lock(mutex);
  if (open->node->type == PathType::Directory) return Fail(EISDIR, ssize_t{-1});
  const std::string& content = open->node->content;
  // Example: 10 bytes of content at offset 8 with a length of 4 give a count of 2 and offset 10;
  // the next read gets 0, which means end of file.
  const size_t count =
      open->offset < content.size() ? std::min(length, content.size() - open->offset) : 0;
  std::memcpy(buffer, content.data() + open->offset, count);
  open->offset += count;
  return static_cast<ssize_t>(count);
}

ssize_t VirtualPlatform::Write(int fd, const void* buffer, size_t length) {
  const std::shared_ptr<OpenFile> open = Descriptor(fd);
  if (!open || !CanWrite(open->accessMode)) return Fail(EBADF, ssize_t{-1});
  if (open->file) {
    return Returned(
        Contained(open->path, ssize_t{-EIO}, [&] { return open->file->Write(buffer, length); }));
  }
  // A writable attribute stores what each write brings, as sysfs does.
  std::lock_guard lock(mutex);
  // The offset is neither used nor advanced, so two writes leave only the second one's bytes.
  open->node->content.assign(static_cast<const char*>(buffer), length);
  return static_cast<ssize_t>(length);
}

platform::CommandResult VirtualPlatform::RunCommand(const std::string& command) {
  // A throw from the command simulation gives a default CommandResult, and the report names the
  // command text.
  return Contained(command, platform::CommandResult{},
                   [&] { return RunBoardCommand(*this, command); });
}

void VirtualPlatform::SleepFor(std::chrono::nanoseconds duration) {
  // Zero and negative durations leave the clock alone; the atomic add keeps concurrent sleepers
  // from losing each other's time. No real time passes.
  if (duration.count() > 0) clockNs += duration.count();
  // Let the threads that are being waited for run.
  std::this_thread::yield();
}

std::chrono::nanoseconds VirtualPlatform::MonotonicNow() {
  return std::chrono::nanoseconds(clockNs.load());
}

GstElement* VirtualPlatform::MakeElement(const std::string& factory, const std::string& name) {
  return MakeBoardElement(factory, name, *this);
}

int VirtualPlatform::AddDirectory(const std::string& path) {
  std::lock_guard lock(mutex);
  return tree.MakeDirectories(path);
}

int VirtualPlatform::AddFile(const std::string& path, const std::string& content, bool writable) {
  std::lock_guard lock(mutex);
  return tree.AddFile(path, content, writable);
}

int VirtualPlatform::AddLink(const std::string& path, const std::string& target) {
  std::lock_guard lock(mutex);
  return tree.AddLink(path, target);
}

int VirtualPlatform::AddCharDevice(const std::string& path, unsigned major, unsigned minor,
                                   std::shared_ptr<CharDevice> device) {
  std::lock_guard lock(mutex);
  return tree.AddCharDevice(path, major, minor, std::move(device));
}

void VirtualPlatform::AddGpioLine(const std::string& chip, unsigned offset, GpioLine set) {
  std::lock_guard lock(mutex);
  // Replaces any line already registered at the same chip and offset.
  gpioLines[{chip, offset}] = std::move(set);
}

int VirtualPlatform::SetGpioLine(const std::string& chip, unsigned offset, int value) {
  GpioLine set;
  {
    std::lock_guard lock(mutex);
    const auto line = gpioLines.find({chip, offset});
    if (line == gpioLines.end()) return ENOENT;
    // The callback is copied and called after unlocking, so it may call back into the platform.
    set = line->second;
  }
  return set(value);
}

std::optional<std::string> VirtualPlatform::RealPath(const std::string& path) {
  std::lock_guard lock(mutex);
  const Lookup found = tree.Resolve(path, true);
  if (!found.node) return Fail(found.error, std::optional<std::string>());
  return PathTree::PathOf(*found.node);
}

std::shared_ptr<CharDevice> VirtualPlatform::DeviceAt(const std::string& path) {
  std::lock_guard lock(mutex);
  const Lookup found = tree.Resolve(path, true);
  // Null for a missing path, a node of another type, or a device node without a driver.
  return found.node && found.node->type == PathType::CharDevice ? found.node->device : nullptr;
}

int VirtualPlatform::DenyListing(const std::string& directory, int error) {
  std::lock_guard lock(mutex);
  return tree.SetListError(directory, error);
}

int VirtualPlatform::DenyOpening(const std::string& path, int error) {
  std::lock_guard lock(mutex);
  return tree.SetOpenError(path, error);
}

int VirtualPlatform::MakeVanish(const std::string& path) {
  std::lock_guard lock(mutex);
  return tree.SetVanished(path);
}

int VirtualPlatform::RemovePath(const std::string& path) {
  std::lock_guard lock(mutex);
  return tree.Remove(path);
}

int VirtualPlatform::FailNextIoctls(const std::string& path, int count, int error,
                                    unsigned long request) {
  // DeviceAt takes the mutex itself, so it is not held here; the error comes back as a return
  // value, not through errno.
  const std::shared_ptr<CharDevice> device = DeviceAt(path);
  if (!device) return ENODEV;
  (request ? device->IoctlFaults(request) : device->IoctlFaults()).Arm(count, error);
  return 0;
}

}  // namespace ox::virt
