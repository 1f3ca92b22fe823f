// The flash of the module's microcontroller (128 KiB on the TI part, 256
// KiB on the NXP part), as its ROM loader erases, programs and checks it.
// Erased bytes read 0xFF; programming can only clear bits, so a byte that
// was not erased first keeps the bits it had and the write check fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ox::virt {

class ModuleFlash {
 public:
  // Erased flash of `size` bytes.
  explicit ModuleFlash(uint32_t size);

  uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
  const std::vector<uint8_t>& Bytes() const { return bytes; }
  // True when `count` bytes from `address` are all inside the flash.
  bool Inside(uint32_t address, uint64_t count) const;
  // Replaces the whole contents (a flash of another size is refused).
  bool Load(const std::vector<uint8_t>& contents);

  // `last` is inclusive; false (nothing erased) for a range outside the flash.
  bool Erase(uint32_t first, uint32_t last);

  enum class Written { Done, OutsideFlash, CheckFailed };
  Written Program(uint32_t address, const uint8_t* data, size_t count);

  // The loader CRC of `length` bytes from `address`; false outside the flash.
  bool Crc(uint32_t address, uint32_t length, uint32_t& crc) const;

  // The bytes changed since the last call ([first, last]); false when none.
  bool TakeChanges(uint32_t& first, uint32_t& last);

 private:
  void Touch(uint32_t first, uint32_t last);

  std::vector<uint8_t> bytes;
  bool changed = false;
  uint32_t changedFirst = 0;
  uint32_t changedLast = 0;
};

}  // namespace ox::virt
