/*
 * Reads a file whole into memory up to a byte limit and reports how it went as an outcome rather
 * than throwing: read, missing, directory, not regular, too large, or failed with an errno.
 * ReadBoundedFile opens the path, inspects the descriptor with fstat, then reads it in 64 KiB
 * chunks. SizeText formats a limit for messages.
 */
#include "virtual/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ox::virt {
namespace {

// Closes a descriptor when the scope ends.
class ClosedOnExit {
 public:
  explicit ClosedOnExit(int fd) : fd(fd) {}
  ~ClosedOnExit() { ::close(fd); }
  ClosedOnExit(const ClosedOnExit&) = delete;
  ClosedOnExit& operator=(const ClosedOnExit&) = delete;

 private:
  int fd;
};

BoundedFile Failed(int error) {
  BoundedFile file;
  file.outcome = BoundedFile::Outcome::Failed;
  file.error = error;
  return file;
}

BoundedFile Outcome(BoundedFile::Outcome outcome) {
  BoundedFile file;
  file.outcome = outcome;
  return file;
}

}  // namespace

BoundedFile ReadBoundedFile(const std::string& path, size_t limit, bool regularOnly) {
  // O_NONBLOCK, set only with regularOnly, keeps open from waiting on a FIFO that has no writer;
  // the type check below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) return errno == ENOENT ? Outcome(BoundedFile::Outcome::Missing) : Failed(errno);
  const ClosedOnExit closing(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Failed(errno);
  if (S_ISDIR(status.st_mode)) return Outcome(BoundedFile::Outcome::Directory);
  if (regularOnly && !S_ISREG(status.st_mode)) return Outcome(BoundedFile::Outcome::NotRegular);

  BoundedFile file;
  file.outcome = BoundedFile::Outcome::Read;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(errno);
    if (got == 0) return file;
    // The limit is checked before appending. A file of exactly `limit` bytes is read, but one byte
    // more gives TooLarge with no content.
    if (file.bytes.size() + static_cast<size_t>(got) > limit)
      return Outcome(BoundedFile::Outcome::TooLarge);
    file.bytes.append(chunk, static_cast<size_t>(got));
  }
}

// Uses the largest unit that divides exactly: 4194304 gives "4 MiB", and 1536 gives "1536 bytes"
// because 1.5 KiB is not whole.
std::string SizeText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace ox::virt
