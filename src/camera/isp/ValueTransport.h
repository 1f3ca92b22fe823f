// Where the encoded values of the ISP properties are kept: the module
// controller's registers on the QBS modules, the sensor driver's V4L2
// controls on the MIPI modules (both with the controller's encodings), the
// AP1302's own registers on the QBI modules.
#pragma once

#include <cstdint>

namespace ox::isp {

struct PropertyMap;

// How wide one property's value is where it is kept. A 32-bit value on the
// module controller takes two 16-bit registers, high word first.
enum class ValueWidth { Bits16, Bits32 };

class ValueTransport {
 public:
  virtual ~ValueTransport() = default;
  // The raw value kept at `key` (a register address or a control id); 0,
  // or -1 when it could not be read.
  virtual int ReadValue(uint32_t key, ValueWidth width, uint32_t& raw) = 0;
  virtual int WriteValue(uint32_t key, ValueWidth width, uint32_t raw) = 0;
  // Where each property is kept here and how it is encoded.
  virtual const PropertyMap& Properties() const = 0;
};

}  // namespace ox::isp
