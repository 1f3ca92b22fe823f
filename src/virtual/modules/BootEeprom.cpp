/*
 * Emulates the boot EEPROM behind two I2C targets, one Port per half, that forward into Transfer
 * under one mutex. Transfer decodes page writes, address-only writes, set-then-read and
 * current-address reads, with a separate address counter for each half. Load and Store go either
 * to the host file, reopened on every call, or to `memory`. Storage problems are recorded for
 * TakeStorageFailure, and unreadable files are reported once, to stderr.
 */
#include "virtual/modules/BootEeprom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "virtual/HostFd.h"

namespace ox::virt {

class BootEeprom::Port : public I2cTarget {
 public:
  // The Port holds a reference, so the BootEeprom must outlive every Port that Half returns.
  Port(BootEeprom& eeprom, int half) : eeprom(eeprom), half(half) {}
  bool Transfer(std::vector<I2cMessage>& messages) override {
    return eeprom.Transfer(half, messages);
  }

 private:
  BootEeprom& eeprom;
  int half;
};

BootEeprom::BootEeprom(std::string path, std::vector<uint8_t> factory)
    : path(std::move(path)), memory(std::move(factory)) {
  // Factory data shorter than 128 KiB is padded with 0xFF; longer data is cut.
  memory.resize(kSize, 0xFF);
}

std::shared_ptr<I2cTarget> BootEeprom::Half(int half) {
  return std::make_shared<Port>(*this, half);
}

std::vector<uint8_t> BootEeprom::Contents(uint32_t offset, uint32_t count) {
  std::lock_guard lock(mutex);
  std::vector<uint8_t> bytes(count);
  Load(offset, bytes.data(), count);
  return bytes;
}

void BootEeprom::RefusePage(uint32_t offset) {
  std::lock_guard lock(mutex);
  // The page index counts across the whole part, so offsets in half 1 give indices from 512
  // upward.
  refusedPage = offset / kPageSize;
}

bool BootEeprom::TakeStorageFailure() {
  std::lock_guard lock(mutex);
  const bool failed = storageFailed;
  storageFailed = false;
  return failed;
}

bool BootEeprom::Transfer(int half, std::vector<I2cMessage>& messages) {
  std::lock_guard lock(mutex);
  const uint32_t base = static_cast<uint32_t>(half) * kHalfSize;
  uint32_t& address = counter[half];
  const bool addressed = !messages.empty() && !messages[0].read;
  // A write that is too short to hold the two address bytes is not acknowledged.
  if (addressed && messages[0].data.size() < 2) return false;
  if (messages.size() == 1 && addressed) {
    const std::vector<uint8_t>& data = messages[0].data;
    address = static_cast<uint32_t>(data[0] << 8 | data[1]);
    const uint32_t count = static_cast<uint32_t>(data.size() - 2);
    // With no data bytes, the write only sets the counter.
    if (count == 0) return true;
    const uint32_t page = address - address % kPageSize;
    if (refusedPage == (base + page) / kPageSize) return false;
    // The page buffer's counter wraps: bytes past the page's end overwrite its start.
    uint8_t buffer[kPageSize];
    Load(base + page, buffer, kPageSize);
    // The write wraps within the page. For example, 4 bytes at 0x007E land at 0x7E, 0x7F, 0x00 and
    // 0x01 of that page, and the counter ends at 0x0002.
    for (uint32_t i = 0; i < count; ++i)
      buffer[(address % kPageSize + i) % kPageSize] = data[2 + i];
    // Store's result is not checked, so the write is still acknowledged; a failure shows only
    // through TakeStorageFailure.
    Store(base + page, buffer, kPageSize);
    address = page + (address % kPageSize + count) % kPageSize;
    return true;
  }
  const bool setThenRead =
      messages.size() == 2 && addressed && messages[0].data.size() == 2 && messages[1].read;
  const bool currentRead = messages.size() == 1 && messages[0].read;
  // Any other shape is refused, such as an address with data followed by a read, or three
  // messages.
  if (!setThenRead && !currentRead) return false;
  if (setThenRead) address = static_cast<uint32_t>(messages[0].data[0] << 8 | messages[0].data[1]);
  std::vector<uint8_t>& out = messages.back().data;
  // Sequential reads wrap at the end of the half.
  for (size_t done = 0; done < out.size();) {
    const uint32_t run =
        std::min<uint32_t>(static_cast<uint32_t>(out.size() - done), kHalfSize - address);
    Load(base + address, out.data() + done, run);
    done += run;
    // The read wraps at the end of the half. For example, 4 bytes from 0xFFFE take 0xFFFE, 0xFFFF,
    // 0x0000 and 0x0001, and leave the counter at 2.
    address = (address + run) % kHalfSize;
  }
  return true;
}

bool BootEeprom::Load(uint32_t offset, uint8_t* out, uint32_t count) {
  if (!path.empty()) {
    const HostFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (fd.isValid() && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size == kSize) {
      if (::pread(fd.get(), out, count, offset) == static_cast<ssize_t>(count)) return true;
      Report("cannot be read");
    } else if (fd.isValid() || errno != ENOENT) {
      Report("is not an EEPROM image of 131072 bytes");
    }
  }
  // Every failure above also ends here, so Load always returns true.
  std::memcpy(out, memory.data() + offset, count);
  return true;
}

bool BootEeprom::Store(uint32_t offset, const uint8_t* data, uint32_t count) {
  if (path.empty()) {
    std::memcpy(memory.data() + offset, data, count);
    return true;
  }
  const HostFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  struct stat status {};
  bool kept = fd.isValid() && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode);
  // A new, empty file or one of another size is first filled with the factory contents, so a
  // single page write leaves a complete image.
  if (kept && status.st_size != kSize) {
    // A new file (or one of another size) starts from the factory contents.
    kept = ::ftruncate(fd.get(), kSize) == 0 &&
           ::pwrite(fd.get(), memory.data(), kSize, 0) == static_cast<ssize_t>(kSize);
  }
  kept = kept && ::pwrite(fd.get(), data, count, offset) == static_cast<ssize_t>(count);
  // When a path is set, `memory` is never changed, so a failed store is lost; later reads see the
  // factory bytes or the old file.
  if (!kept) storageFailed = true;
  return kept;
}

void BootEeprom::Report(const std::string& problem) {
  // Only the first problem is printed for the whole object's life.
  if (reported) return;
  reported = true;
  std::fprintf(stderr,
               "OrvaneSDK virtual board: EEPROM file %s %s; the camera reads its factory "
               "contents\n",
               path.c_str(), problem.c_str());
}

}  // namespace ox::virt
