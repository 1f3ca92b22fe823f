// The 128 KiB flash of the module's TI microcontroller, as its ROM loader
// erases, programs and checks it. Erased bytes read 0xFF; programming can
// only clear bits, so a byte that was not erased first keeps the bits it
// had and the write check fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ox::virt {

class ModuleFlash {
 public:
  static constexpr uint32_t kSize = 0x20000;

  // Erased flash.
  ModuleFlash();

  const std::vector<uint8_t>& Bytes() const { return bytes; }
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
  static bool Inside(uint32_t address, uint64_t count);
  void Touch(uint32_t first, uint32_t last);

  std::vector<uint8_t> bytes;
  bool changed = false;
  uint32_t changedFirst = 0;
  uint32_t changedLast = 0;
};

}  // namespace ox::virt
