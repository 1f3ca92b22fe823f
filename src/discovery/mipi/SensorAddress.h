// Where a MIPI sensor sits on I2C, read from the names the kernel gives it.
//
// A sensor driver names its sub-device after itself and its I2C client:
// "zeps 3-0048" is the zeps driver's client on bus 3 at address 0x48. Two
// readings of such text exist: one for sub-device and entity names, one for
// the lines the kernel prints (and the lines of `cat .../name`). Both take
// text from the system as it comes and refuse what does not have the shape,
// without reading past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SensorAddress {
  uint8_t bus = 0;
  uint8_t address = 0;     // 7-bit
  std::string clientName;  // the client's name as the text gives it, such as 3-0048
};

// The first "<digits>-<word>" pair of a sub-device name (the regular
// expression \b(\d+)-(\w+)\b): the digits are the bus; the word without its
// first two characters is the address in hexadecimal ("0048" reads 0x48).
// nullopt with `why` set when there is no such pair, the bus is above 255,
// or the address text is shorter than three characters, not hexadecimal or
// above 0x7F.
std::optional<SensorAddress> AddressFromSubdevName(const std::string& name, std::string& why);

// A kernel line such as "zeps 2-0048": after the first space, the bus is a
// run of digits up to the next '-'; after the '-' the address runs up to the
// next space or the end of the line (one trailing newline is not part of
// it) and is read in hexadecimal with its leading zeros skipped. nullopt when
// the line does not have that shape or a number is out of range.
std::optional<SensorAddress> AddressFromKernelLine(std::string_view line);
