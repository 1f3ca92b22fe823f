/*
 * Keeps a process-wide count, per device name, of frames still to flag as corrupted, under one
 * mutex. CorruptFrames sets or clears a count and TakeCorruptedFrame spends one per frame.
 */
#include "virtual/gst/FrameFaults.h"

#include <map>
#include <mutex>

#include "virtual/gst/OxVirtualSrc.h"

namespace ox::virt {
namespace {

struct Requests {
  std::mutex mutex;
  std::map<std::string, unsigned> pending;  // frames still to corrupt, per node
};

Requests& requests() {
  static Requests instance;
  return instance;
}

}  // namespace

void CorruptFrames(const std::string& device, unsigned count) {
  std::lock_guard lock(requests().mutex);
  if (count == 0) {
    requests().pending.erase(device);
  } else {
    requests().pending[device] = count;
  }
}

bool TakeCorruptedFrame(const std::string& device) {
  std::lock_guard lock(requests().mutex);
  auto found = requests().pending.find(device);
  if (found == requests().pending.end()) return false;
  // The entry goes when its count reaches zero, so the next call answers false; with count 2, two
  // calls answer true and the third false.
  if (--found->second == 0) requests().pending.erase(found);
  return true;
}

}  // namespace ox::virt
