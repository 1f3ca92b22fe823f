/*
 * Models a flash array that starts erased (0xFF), is erased in inclusive ranges, is programmed
 * only by clearing bits, and gives a loader CRC over any span inside it. Erase and Program report
 * what they touched through Touch, which widens a single span; TakeChanges hands that span out
 * once and clears it. Load swaps in whole contents without recording a change.
 */
#include "virtual/modules/ModuleFlash.h"

#include <algorithm>

#include "virtual/modules/LoaderCrc.h"

namespace ox::virt {

ModuleFlash::ModuleFlash(uint32_t size) : bytes(size, 0xFF) {}

bool ModuleFlash::Load(const std::vector<uint8_t>& contents) {
  if (contents.size() != bytes.size()) return false;
  bytes = contents;
  changed = false;
  return true;
}

bool ModuleFlash::Inside(uint32_t address, uint64_t count) const {
  // The sum is 64-bit, so it cannot wrap; a count of 0 at a valid address counts as inside.
  return address < bytes.size() && address + count <= bytes.size();
}

void ModuleFlash::Touch(uint32_t first, uint32_t last) {
  // The span is the hull of every change: 10..20 and then 100..110 report 10..110.
  changedFirst = changed ? std::min(changedFirst, first) : first;
  changedLast = changed ? std::max(changedLast, last) : last;
  changed = true;
}

bool ModuleFlash::Erase(uint32_t first, uint32_t last) {
  if (first > last || !Inside(first, uint64_t{last} - first + 1)) return false;
  std::fill(bytes.begin() + first, bytes.begin() + last + 1, 0xFF);
  Touch(first, last);
  return true;
}

ModuleFlash::Written ModuleFlash::Program(uint32_t address, const uint8_t* data, size_t count) {
  if (count == 0 || !Inside(address, count)) return Written::OutsideFlash;
  bool good = true;
  for (size_t i = 0; i < count; ++i) {
    uint8_t& cell = bytes[address + i];
    // AND clears bits only: a cell holding 0x0F programmed with 0xF0 becomes 0x00, unequal to
    // 0xF0, so the check fails.
    cell &= data[i];
    good = good && cell == data[i];
  }
  Touch(address, static_cast<uint32_t>(address + count - 1));
  return good ? Written::Done : Written::CheckFailed;
}

bool ModuleFlash::Crc(uint32_t address, uint32_t length, uint32_t& crc) const {
  if (!Inside(address, length)) return false;
  crc = LoaderCrc(bytes.data() + address, length);
  return true;
}

bool ModuleFlash::TakeChanges(uint32_t& first, uint32_t& last) {
  if (!changed) return false;
  first = changedFirst;
  last = changedLast;
  changed = false;
  return true;
}

}  // namespace ox::virt
