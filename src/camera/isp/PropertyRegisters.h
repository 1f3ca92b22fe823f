// The ISP properties of a register map, one row per property: where its
// value lives, how wide it is, how the public value is encoded, the range a
// setter accepts and the name its refusal gives. Two maps exist: the one
// the maker's module controller keeps (reached over the USB bridge, over
// I2C, or as the values of V4L2 controls) and the AP1302's own (QBI). The
// Get/Set pair below encodes and decodes through the map of the
// ValueTransport it is given, so every family shares one codec. The eHDR
// settings live in the AP1302 on every family (EHDRRegisters).
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <cstddef>
#include <cstdint>

#include "camera/isp/ValueTransport.h"
#include "log/OxLogger.h"

namespace ox::isp {

enum class Encoding {
  F412,    // fixed-point F4.12 with `offset` added (FixedPoint.h); with no
           // offset the same bits as the AP1302's two's-complement S4.12
  U88,     // fixed-point U8.8
  B88,     // fixed-point B8.8 with `offset` added
  S88,     // the AP1302's signed 8.8 (FixedPoint.h)
  Modes,   // the word of the value in `modes`, ORed with `base`; read back
           // from the bits `mask` through the same map
  Number,  // `base` + the value shifted left by `shift`; read back from the
           // bits `mask`, shifted right by `shift`
};

// The `autoFlag` a getter reports: 1 while the ISP controls the value, as
// told by the current value of a mode property. A mode word in no entry of
// its map counts as mode 0.
struct AutoRule {
  enum Kind { Never, WhileModeIs, UnlessModeIs };
  Kind kind;
  OX_ISP_IMAGE_PROPERTIES mode;
  int value;
};

struct PropertyRegister {
  OX_ISP_IMAGE_PROPERTIES property;
  uint16_t reg;  // of a 32-bit value: the high word; the low word follows
  ValueWidth width;
  Encoding encoding;
  int offset;             // F412, B88
  const uint16_t* modes;  // Modes
  size_t modeCount;
  uint32_t base;  // Modes, Number
  uint32_t mask;
  uint8_t shift;  // Number
  double min;     // inclusive range of the setter, in the property's own unit
  double max;
  const char* name;  // in the out-of-range message
  AutoRule autoRule;
};

// The rows of one register map, one per property it keeps.
struct PropertyMap {
  const PropertyRegister* rows;
  size_t count;
};

// The module controller's map (QBS/QBM, ZEPS/ZEPM) and the AP1302's own
// (QBI).
const PropertyMap& ModuleControllerProperties();
const PropertyMap& AP1302Properties();

// The row of `property` in `map`, or null for a property the map does not
// keep (the eHDR settings; the trigger mode on the AP1302).
const PropertyRegister* FindPropertyRegister(const PropertyMap& map,
                                             OX_ISP_IMAGE_PROPERTIES property);

// True for the properties whose value is real (the fixed-point encodings).
bool IsRealEncoding(Encoding encoding);

// The inclusive range of a setter whose range is decided at run time.
struct Bounds {
  double min;
  double max;
};

// Reads and decodes `property`: 0, or -1 when the value could not be read
// (outputs untouched). A mode word in no entry of the map leaves `value`
// as it was and still succeeds.
int GetProperty(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, double& value,
                int& autoFlag);
int GetProperty(ValueTransport& transport, OX_ISP_IMAGE_PROPERTIES property, int& value,
                int& autoFlag);

// Range-checks `value` (a refusal is logged under `site`, the setter, and
// nothing is sent), then encodes and writes it; the write's result.
int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                double value);
int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                int value);
// A property kept as a number, checked against `bounds` instead of its
// row's range.
int SetProperty(ValueTransport& transport, OxCallSite site, OX_ISP_IMAGE_PROPERTIES property,
                int value, Bounds bounds);

}  // namespace ox::isp
