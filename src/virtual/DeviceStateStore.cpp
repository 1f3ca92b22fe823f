/*
 * Keeps one payload per device, either in memory or in a state file under a folder. Update
 * serializes threads with a mutex and processes with an exclusive flock on the lock file. It reads
 * the current file, lets the caller change the payload, and writes it back through a temporary
 * file and a rename. Each file is a header line with length and checksum, followed by the payload;
 * unreadable or mismatching files are reported once on stderr and read as empty.
 */
#include "virtual/DeviceStateStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "virtual/BoundedFile.h"
#include "virtual/FileLock.h"
#include "virtual/HostFd.h"

namespace ox::virt {
namespace {

// sscanf reads this as two tokens, so the parser joins magic and version back with one space
// before comparing.
constexpr char kMagic[] = "oxvirtual-state 1";
// Far above what any simulated device keeps (a flash image, hex-encoded).
constexpr size_t kMaxStateFile = size_t{64} << 20;

uint64_t Fnv1a(const std::string& data) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : data) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Every character outside [A-Za-z0-9._-] becomes '_', so "cam/0 x" gives "cam_0_x"; an empty name
// gives "device".
std::string SafeName(const std::string& device) {
  std::string name;
  for (char c : device) {
    const bool keep =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    name += keep ? c : '_';
  }
  return name.empty() ? "device" : name;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written is retried; a write of 0 counts as failure so the loop
    // cannot spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Why a state file cannot serve, or "" when it was read.
std::string Unreadable(const BoundedFile& file) {
  switch (file.outcome) {
    case BoundedFile::Outcome::Read:
    // A missing file just means nothing is saved yet, so it is not reported.
    case BoundedFile::Outcome::Missing: return "";
    case BoundedFile::Outcome::Directory: return std::strerror(EISDIR);
    case BoundedFile::Outcome::NotRegular: return "not a regular file";
    case BoundedFile::Outcome::TooLarge: return "larger than " + SizeText(kMaxStateFile);
    case BoundedFile::Outcome::Failed: break;
  }
  return std::strerror(file.error);
}

}  // namespace

DeviceStateStore::DeviceStateStore(std::string folderPath, const std::string& device)
    : folder(std::move(folderPath)) {
  if (folder.empty()) return;
  const std::string base = folder + "/" + SafeName(device);
  statePath = base + ".state";
  lockPath = base + ".lock";
}

// Readers take no lock: a state file is only ever replaced whole, by a
// rename, so a reader finds the old file or the new one.
std::string DeviceStateStore::Load() {
  std::lock_guard guard(mutex);
  if (folder.empty()) return memory;
  return ReadEnvelope();
}

bool DeviceStateStore::Update(const std::function<bool(std::string& payload)>& change) {
  std::lock_guard guard(mutex);
  if (folder.empty()) {
    std::string payload = memory;
    // `change` works on a copy, so returning false leaves the stored payload untouched; this path
    // cannot fail.
    if (change(payload)) memory = std::move(payload);
    return true;
  }
  std::error_code ignored;
  // Errors here are dropped: a folder that cannot be made shows up as the lock file failing to
  // open, which is reported.
  std::filesystem::create_directories(folder, ignored);
  // The lock lives until the function returns, so the read and the write below form one step for
  // every process.
  const FileLock lock(lockPath, LOCK_EX);
  if (!lock.Held()) {
    ReportNotKept("cannot lock " + lockPath + ": " + std::strerror(lock.Error()));
    return false;
  }
  std::string payload = ReadEnvelope();
  // Nothing to save counts as success; the not-kept report is rearmed only after a real save.
  if (!change(payload)) return true;
  if (!WriteEnvelope(payload)) return false;
  notKeptReported = false;
  return true;
}

void DeviceStateStore::ReportNotKept(const std::string& problem) {
  ReportOnce(notKeptReported,
             problem + "; the device cannot keep its state and fails what would change it");
}

void DeviceStateStore::ReportCorrupt(const std::string& reason) {
  ReportBadState("is corrupt (" + reason + ")");
}

void DeviceStateStore::ReportBadState(const std::string& problem) {
  ReportOnce(badStateReported, "state file " + (statePath.empty() ? "(memory)" : statePath) + " " +
                                   problem + "; the device starts from the board's values");
}

// Each kind of trouble is told once, until a save shows it is over.
void DeviceStateStore::ReportOnce(bool& reported, const std::string& message) {
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "OrvaneSDK virtual board: %s\n", message.c_str());
}

std::string DeviceStateStore::ReadEnvelope() {
  const BoundedFile file = ReadBoundedFile(statePath, kMaxStateFile, true);
  if (file.outcome != BoundedFile::Outcome::Read) {
    const std::string reason = Unreadable(file);
    if (!reason.empty()) ReportBadState("cannot be read (" + reason + ")");
    return {};
  }
  std::string payload;
  std::string reason;
  if (!ReadStateFileBytes(file.bytes, payload, reason)) {
    ReportCorrupt(reason);
    return {};
  }
  return payload;
}

bool DeviceStateStore::WriteEnvelope(const std::string& payload) {
  // The pid keeps the temporary names of concurrent processes apart, and threads of this process
  // are already serialized by the mutex. The file sits beside the state file, so the rename stays
  // within one directory.
  const std::string temporary = statePath + ".tmp." + std::to_string(::getpid());
  HostFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // close is checked too, since some write errors are reported only at close.
  if (!file.isValid() || !WriteAll(file.get(), StateFileBytes(payload)) ||
      ::close(file.release()) != 0) {
    ReportNotKept("cannot write " + temporary + ": " + std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), statePath.c_str()) != 0) {
    ReportNotKept("cannot replace " + statePath + ": " + std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  badStateReported = false;
  return true;
}

std::string StateFileBytes(const std::string& payload) {
  char header[96];
  // Example: a 2-byte payload gives the line "oxvirtual-state 1 2 " followed by 16 hex digits of
  // its hash and a newline; 96 bytes hold the longest such line.
  std::snprintf(header, sizeof header, "%s %zu %016" PRIx64 "\n", kMagic, payload.size(),
                Fnv1a(payload));
  return header + payload;
}

bool ReadStateFileBytes(const std::string& bytes, std::string& payload, std::string& reason) {
  const size_t newline = bytes.find('\n');
  const std::string header = bytes.substr(0, newline);
  // Without a newline the whole input is the header and the payload is empty, so only a declared
  // length of 0 can pass.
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
  // Catches truncated or extended files before the checksum is computed.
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
