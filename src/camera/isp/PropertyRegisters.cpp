/*
 * Implements the shared codec. A property's row is found by linear search in the transport's map.
 * The row decides between the real fixed-point encodings and the integer mode and number ones.
 * ValueTransport does the register access. Getters read the raw register, then the mode property
 * that decides the automatic flag, and set their outputs only when both reads succeed. Setters
 * range-check against the row's range, or the caller's Bounds for numbers, and let OutOfRange log
 * a refusal. They then pass the encoded word to WriteValue and return its result.
 */
#include "camera/isp/PropertyRegisters.h"

#include <type_traits>

#include "camera/isp/FixedPoint.h"
#include "camera/isp/ModeMaps.h"
#include "camera/isp/RangeCheck.h"

namespace ox::isp {
namespace {

// The row of `property` when its value is of type T (double for the real
// encodings, int for the others); null otherwise.
template <typename T>
const PropertyRegister* RowOf(const ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property) {
  const PropertyRegister* row = FindPropertyRegister(transport.Properties(), property);
  // Asking for a double from an integer row, or an int from a real row, gives null, so the caller
  // returns -1 without touching the register.
  return row && IsRealEncoding(row->encoding) == std::is_same_v<T, double> ? row : nullptr;
}

uint16_t EncodeReal(const PropertyRegister& row, double value) {
  // U8.8 is the fallback. Callers reach this only through RowOf<double>, so an integer encoding
  // never gets here.
  switch (row.encoding) {
    case Encoding::F412: return fixed::EncodeF412(value, row.offset);
    case Encoding::B88: return fixed::EncodeB88(value, row.offset);
    case Encoding::S88: return fixed::EncodeS88(value);
    default: return fixed::EncodeU88(value);
  }
}

void Decode(const PropertyRegister& row, uint32_t raw, double& value) {
  // Real rows are all 16 bits wide, so only the low word of the raw value counts.
  const auto word = static_cast<uint16_t>(raw);
  switch (row.encoding) {
    case Encoding::F412: value = fixed::DecodeF412(word, row.offset); break;
    case Encoding::B88: value = fixed::DecodeB88(word, row.offset); break;
    case Encoding::S88: value = fixed::DecodeS88(word); break;
    default: value = fixed::DecodeU88(word); break;
  }
}

// A mode word in no entry of the map leaves `value` as it was.
void Decode(const PropertyRegister& row, uint32_t raw, int& value) {
  if (row.encoding != Encoding::Modes) {
    // For example, the trigger row has mask 0x0003 and shift 0, so a raw 0x0382 reads as 2. A
    // 32-bit row uses the full mask.
    value = static_cast<int>((raw & row.mask) >> row.shift);
  } else if (const auto mode =
                 ModeOfWord(row.modes, row.modeCount, static_cast<uint16_t>(raw & row.mask))) {
    // The masked word is looked up in the row's map. A word that no entry holds leaves `value`
    // unchanged, yet Get still returns 0.
    value = *mode;
  }
}

uint32_t EncodeInteger(const PropertyRegister& row, int value) {
  // modes[value] has no bounds check of its own. The range check before every call holds value
  // between 0 and N-1, and the Bounds overload refuses Modes rows. For example, flick mode 1
  // writes 0x3201 | 0.
  if (row.encoding == Encoding::Modes) return row.modes[value] | row.base;
  return row.base + (static_cast<uint32_t>(value) << row.shift);
}

// The flag the row's rule gives for the current mode; -1 when the mode
// cannot be read.
int ReadAutoFlag(ValueTransport& transport, const AutoRule& rule, int& flag) {
  // A Never rule reports 0 without reading anything.
  if (rule.kind == AutoRule::Never) {
    flag = 0;
    return 0;
  }
  int mode = 0;
  int modeFlag = 0;
  // Mode rows all carry the kManual rule, so this recursion stops after one level. An unmapped
  // mode word leaves `mode` at 0.
  if (GetProperty(transport, rule.mode, mode, modeFlag) != 0) return -1;
  // With the exposure-time rule (WhileModeIs 1), mode 1 gives true == true, so 1, and mode 2 gives
  // false == true, so 0. With the gain rule (UnlessModeIs 0), mode 0 gives true == false, so 0.
  flag = (mode == rule.value) == (rule.kind == AutoRule::WhileModeIs) ? 1 : 0;
  return 0;
}

// Reads the raw value, then the automatic flag, and only then touches the
// outputs.
template <typename T>
int Get(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, T& value, int& autoFlag) {
  const PropertyRegister* row = RowOf<T>(transport, property);
  uint32_t raw = 0;
  int flag = 0;
  // Short-circuiting stops at the first failure, so neither output is written on error.
  if (!row || transport.ReadValue(row->reg, row->width, raw) != 0 ||
      ReadAutoFlag(transport, row->autoRule, flag) != 0) {
    return -1;
  }
  Decode(*row, raw, value);
  autoFlag = flag;
  return 0;
}

int SetInteger(ValueTransport& transport, OxCallSite site, const PropertyRegister& row, int value,
               Bounds bounds) {
  // Bounds are narrowed to int by truncation toward zero, so the integer rows' whole-number ranges
  // pass through unchanged.
  if (OutOfRange(site, row.name, value, static_cast<int>(bounds.min),
                 static_cast<int>(bounds.max))) {
    return -1;
  }
  // For a 32-bit row, `reg` addresses the high word and the transport handles the low word after
  // it.
  return transport.WriteValue(row.reg, row.width, EncodeInteger(row, value));
}

}  // namespace

const PropertyRegister* FindPropertyRegister(const PropertyMap& map,
                                             OX_ISP_IMAGE_PROPERTIES property) {
  // The first row with the property wins; null when the map doesn't keep it.
  for (size_t i = 0; i < map.count; ++i) {
    if (map.rows[i].property == property) return &map.rows[i];
  }
  return nullptr;
}

bool IsRealEncoding(Encoding encoding) {
  // Modes and Number are the only non-real encodings.
  return encoding == Encoding::F412 || encoding == Encoding::U88 || encoding == Encoding::B88 ||
         encoding == Encoding::S88;
}

int GetProperty(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, double& value,
                int& autoFlag) {
  return Get(transport, property, value, autoFlag);
}

int GetProperty(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, int& value,
                int& autoFlag) {
  return Get(transport, property, value, autoFlag);
}

int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                double value) {
  const PropertyRegister* row = RowOf<double>(transport, property);
  // For example, contrast 6.0 is beyond 5.0, so it is refused and nothing is written.
  if (!row || OutOfRange(site, row->name, value, row->min, row->max)) return -1;
  return transport.WriteValue(row->reg, row->width, EncodeReal(*row, value));
}

int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                int value) {
  const PropertyRegister* row = RowOf<int>(transport, property);
  if (!row) return -1;
  // For a Modes row this range is 0..N-1, which keeps the map index valid.
  return SetInteger(transport, site, *row, value, Bounds{row->min, row->max});
}

int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                int value, Bounds bounds) {
  const PropertyRegister* row = RowOf<int>(transport, property);
  // Only Number rows accept caller bounds, so wider bounds can never push a mode index past its
  // map.
  if (!row || row->encoding != Encoding::Number) return -1;
  return SetInteger(transport, site, *row, value, bounds);
}

}  // namespace ox::isp
