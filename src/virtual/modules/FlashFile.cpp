/*
 * Keeps a module controller's flash as a host file exactly the size of the factory image. The
 * constructor loads a usable file into the controller. Follow reloads the file, or the factory
 * image, when the kept state names another generation than the controller's. Keep writes back only
 * the byte range the controller reports as changed. Read takes any file it cannot use as absent,
 * and Report tells of it once per object.
 */
#include "virtual/modules/FlashFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "virtual/BoundedFile.h"
#include "virtual/HostFd.h"

namespace ox::virt {

FlashFile::FlashFile(std::string path, ModuleMcu& controller, std::vector<uint8_t> factory)
    : path(std::move(path)), controller(controller), factory(std::move(factory)) {
  std::vector<uint8_t> kept;
  if (Read(kept)) controller.LoadFlash(kept);
}

void FlashFile::Follow(uint64_t generation) {
  // Equal generations mean the controller already holds the flash the kept state names, so the
  // file is not read again.
  if (generation == controller.FlashGeneration()) return;
  std::vector<uint8_t> kept;
  // With no usable file the controller gets the factory image, not the flash it held before.
  controller.LoadFlash(Read(kept) ? kept : factory);
}

bool FlashFile::Keep() {
  uint32_t first = 0;
  uint32_t last = 0;
  // No changes since the last call leave nothing to write, which counts as kept.
  if (!controller.TakeFlashChanges(first, last)) return true;
  return Write(controller.FlashBytes(), first, last);
}

bool FlashFile::Read(std::vector<uint8_t>& bytes) {
  const size_t size = factory.size();
  const BoundedFile file = ReadBoundedFile(path, size, true);
  switch (file.outcome) {
    case BoundedFile::Outcome::Missing: return false;
    case BoundedFile::Outcome::Read:
      if (file.bytes.size() == size) {
        bytes.assign(file.bytes.begin(), file.bytes.end());
        return true;
      }
      Report("holds " + std::to_string(file.bytes.size()) + " bytes, not " + std::to_string(size));
      return false;
    case BoundedFile::Outcome::Failed: Report(std::strerror(file.error)); return false;
    default: Report("is not a flash image of " + std::to_string(size) + " bytes"); return false;
  }
}

bool FlashFile::Write(const std::vector<uint8_t>& flash, uint32_t first, uint32_t last) {
  const HostFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  struct stat status {};
  if (!fd.isValid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // A new file (size 0) or one of another size is resized and rewritten whole, so it holds one
  // complete image: for a 65536-byte flash, first becomes 0 and last 65535.
  if (static_cast<size_t>(status.st_size) != flash.size()) {
    first = 0;
    last = static_cast<uint32_t>(flash.size() - 1);
    if (::ftruncate(fd.get(), static_cast<off_t>(flash.size())) != 0) return false;
  }
  size_t done = first;
  // last is inclusive and pwrite may write less than asked, so the loop resumes at done; first 16,
  // last 31 asks for 16 bytes at offset 16.
  while (done <= last) {
    const ssize_t written =
        ::pwrite(fd.get(), flash.data() + done, last + 1 - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

void FlashFile::Report(const std::string& problem) {
  if (reported) return;
  reported = true;
  std::fprintf(
      stderr,
      "OrvaneSDK virtual board: flash file %s %s; the module starts from its factory flash\n",
      path.c_str(), problem.c_str());
}

std::string FileBesideState(const std::string& statePath, const std::string& extension) {
  const std::string suffix = ".state";
  if (statePath.size() <= suffix.size() ||
      statePath.compare(statePath.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return "";
  }
  return statePath.substr(0, statePath.size() - suffix.size()) + extension;
}

}  // namespace ox::virt
