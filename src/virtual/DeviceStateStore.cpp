#include "virtual/DeviceStateStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ox::virt {
namespace {

constexpr char kMagic[] = "oxvirtual-state 1";
// Far above what any simulated device keeps (a flash image, hex-encoded).
constexpr off_t kMaxStateFile = off_t{64} << 20;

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

uint64_t Fnv1a(const std::string& data) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : data) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string SafeName(const std::string& device) {
  std::string name;
  for (char c : device) {
    const bool keep =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    name += keep ? c : '_';
  }
  return name.empty() ? "device" : name;
}

// Holds a flock on the device's lock file for the life of the object; the
// lock goes with the descriptor.
class FileLock {
 public:
  FileLock(const std::string& path, int operation)
      : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd < 0) return;
    int result;
    do {
      result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    locked = result == 0;
  }
  ~FileLock() {
    if (fd >= 0) ::close(fd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return locked; }

 private:
  int fd;
  bool locked = false;
};

enum class FileRead { Absent, Read, Failed };

// The whole of a state file, read without following it into anything but a
// regular file of a sane size (a FIFO or a device in its place would block
// or never end).
FileRead ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Absent;
    reason = std::strerror(errno);
    return FileRead::Failed;
  }
  const ClosedOnExit closing(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
    return FileRead::Failed;
  }
  if (S_ISDIR(status.st_mode)) {
    reason = std::strerror(EISDIR);
    return FileRead::Failed;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    return FileRead::Failed;
  }
  if (status.st_size > kMaxStateFile) {
    reason = "larger than " + std::to_string(kMaxStateFile >> 20) + " MiB";
    return FileRead::Failed;
  }
  bytes.resize(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return FileRead::Failed;
    }
    if (got == 0) break;  // cut short while it was read: the length test tells
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return FileRead::Read;
}

}  // namespace

DeviceStateStore::DeviceStateStore(std::string folderPath, const std::string& device)
    : folder(std::move(folderPath)) {
  if (folder.empty()) return;
  const std::string base = folder + "/" + SafeName(device);
  statePath = base + ".state";
  lockPath = base + ".lock";
}

std::string DeviceStateStore::Load() {
  std::lock_guard guard(mutex);
  if (folder.empty()) return memory;
  FileLock lock(lockPath, LOCK_SH);
  if (!lock.Held()) {
    std::fprintf(stderr, "OrvaneSDK virtual board: cannot lock %s: %s\n", lockPath.c_str(),
                 std::strerror(errno));
    return {};
  }
  return ReadEnvelope();
}

bool DeviceStateStore::Update(const std::function<bool(std::string& payload)>& change) {
  std::lock_guard guard(mutex);
  if (folder.empty()) {
    std::string payload = memory;
    if (change(payload)) memory = std::move(payload);
    return true;
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  FileLock lock(lockPath, LOCK_EX);
  if (!lock.Held()) {
    std::fprintf(stderr, "OrvaneSDK virtual board: cannot lock %s: %s\n", lockPath.c_str(),
                 std::strerror(errno));
    return false;
  }
  std::string payload = ReadEnvelope();
  return !change(payload) || WriteEnvelope(payload);
}

void DeviceStateStore::ReportCorrupt(const std::string& reason) {
  ReportBadState("is corrupt (" + reason + ")");
}

void DeviceStateStore::ReportBadState(const std::string& problem) {
  if (badStateReported) return;
  badStateReported = true;
  std::fprintf(stderr,
               "OrvaneSDK virtual board: state file %s %s; the device starts from the board's "
               "values\n",
               statePath.empty() ? "(memory)" : statePath.c_str(), problem.c_str());
}

std::string DeviceStateStore::ReadEnvelope() {
  std::string bytes;
  std::string reason;
  switch (ReadWholeFile(statePath, bytes, reason)) {
    case FileRead::Absent: return {};
    case FileRead::Failed: ReportBadState("cannot be read (" + reason + ")"); return {};
    case FileRead::Read: break;
  }
  std::string payload;
  if (!ReadStateFileBytes(bytes, payload, reason)) {
    ReportCorrupt(reason);
    return {};
  }
  return payload;
}

bool DeviceStateStore::WriteEnvelope(const std::string& payload) {
  const std::string temporary = statePath + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << StateFileBytes(payload);
    file.flush();
    if (!file) {
      std::fprintf(stderr, "OrvaneSDK virtual board: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), statePath.c_str()) != 0) {
    std::fprintf(stderr, "OrvaneSDK virtual board: cannot replace %s: %s\n", statePath.c_str(),
                 std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  badStateReported = false;
  return true;
}

std::string StateFileBytes(const std::string& payload) {
  char header[96];
  std::snprintf(header, sizeof header, "%s %zu %016" PRIx64 "\n", kMagic, payload.size(),
                Fnv1a(payload));
  return header + payload;
}

bool ReadStateFileBytes(const std::string& bytes, std::string& payload, std::string& reason) {
  const size_t newline = bytes.find('\n');
  const std::string header = bytes.substr(0, newline);
  const size_t start = newline == std::string::npos ? bytes.size() : newline + 1;
  unsigned long long length = 0;
  uint64_t checksum = 0;
  char magic[32] = {};
  char version[8] = {};
  if (std::sscanf(header.c_str(), "%31s %7s %llu %" SCNx64, magic, version, &length, &checksum) !=
          4 ||
      std::string(magic) + " " + version != kMagic) {
    reason = "unknown header";
    return false;
  }
  if (length != bytes.size() - start) {
    reason = "expected " + std::to_string(length) + " bytes, found " +
             std::to_string(bytes.size() - start);
    return false;
  }
  payload = bytes.substr(start);
  if (checksum != Fnv1a(payload)) {
    reason = "checksum mismatch";
    return false;
  }
  return true;
}

std::string StateFolderFromEnvironment() {
  const char* folder = std::getenv("ORVANESDK_VIRTUAL_STATE");
  return folder ? folder : "";
}

}  // namespace ox::virt
