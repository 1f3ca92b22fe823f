/*
 * Replaces a named file in one step. The bytes go into a freshly created hidden file in the same
 * folder and are flushed, and that file is then renamed over the target, after which the folder
 * itself is flushed. PartialName and FolderOf derive the two paths from the target, and WriteAll
 * retries short and interrupted writes. Any failure before the rename removes the partial file and
 * keeps errno.
 */
#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/SystemFd.h"

namespace ox::platform {
namespace {

// "dir/.name.<pid>.<n>.partial": hidden, in the same folder (a rename never
// crosses file systems), and unique among this process's writers.
std::string PartialName(const std::string& path) {
  // Shared by all threads; fetch_add gives each call its own number.
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Example: "/data/out.bin" on pid 42's first call gives "/data/.out.bin.42.0.partial", and
  // "out.bin" gives ".out.bin.42.0.partial".
  return folder + "." + name + "." + std::to_string(getpid()) + "." +
         std::to_string(counter.fetch_add(1)) + ".partial";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "a/b" gives "a", "/x" gives "/", and "b" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure instead of looping forever.
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The rename itself reaches the disk with its folder.
void SyncFolder(const std::string& folder) {
  SystemFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened is skipped, and the replacement still reports Done.
  if (fd.isValid()) ::fsync(fd.get());
}

}  // namespace

FileReplacement ReplaceFile(const std::string& path, const void* data, size_t size) {
  const std::string partial = PartialName(path);
  // O_EXCL refuses an existing file of the same name rather than writing into it.
  SystemFd fd(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.isValid()) return FileReplacement::CannotCreate;
  const bool complete = WriteAll(fd.get(), data, size) && ::fsync(fd.get()) == 0 &&
                        fd.close() == 0 && ::rename(partial.c_str(), path.c_str()) == 0;
  if (!complete) {
    // unlink may change errno, so the reason for the failed step is kept and restored.
    const int reason = errno;
    ::unlink(partial.c_str());
    errno = reason;
    return FileReplacement::CannotWrite;
  }
  SyncFolder(FolderOf(path));
  return FileReplacement::Done;
}

}  // namespace ox::platform
