/*
 * Reads a sensor's I2C bus and 7-bit address out of kernel-given names with two parsers for two
 * text shapes, both refusing out-of-range numbers rather than truncating them into the uint8_t
 * fields.
 */
#include "discovery/mipi/SensorAddress.h"

#include <charconv>
#include <regex>

namespace {

// 255 and 0x7F keep both values within SensorAddress's uint8_t fields; 0x7F is the largest 7-bit
// address.
constexpr unsigned kMaxBus = 255;
constexpr unsigned kMaxAddress = 0x7F;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The whole of `text` as a number of `base` no larger than `limit`.
std::optional<unsigned> WholeNumber(std::string_view text, int base, unsigned limit) {
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // stop != end refuses trailing text, so "48x" fails instead of reading 48; from_chars into an
  // unsigned also refuses a leading sign.
  if (error != std::errc() || stop != end || value > limit) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SensorAddress> AddressFromSubdevName(const std::string& name, std::string& why) {
  // Static, so the expression is compiled once and reused by every call.
  static const std::regex kClient("\\b(\\d+)-(\\w+)\\b");
  std::smatch match;
  if (!std::regex_search(name, match, kClient)) {
    why = "no bus-address in '" + name + "'";
    return std::nullopt;
  }
  const std::string busText = match[1];
  const std::string addressText = match[2];
  const auto bus = WholeNumber(busText, 10, kMaxBus);
  if (!bus) {
    why = "bus '" + busText + "' of '" + name + "' is not a bus number";
    return std::nullopt;
  }
  // The client name writes the address in four digits; the first two are
  // the zeros of a 7-bit address.
  const auto address = addressText.size() > 2
                           ? WholeNumber(std::string_view(addressText).substr(2), 16, kMaxAddress)
                           : std::nullopt;
  // "0048" becomes "48", read as 0x48 = 72; "0080" gives 0x80, above 0x7F, and a two-character
  // "48" is too short, so both end here.
  if (!address) {
    why = "address '" + addressText + "' of '" + name + "' is not an I2C address";
    return std::nullopt;
  }
  // match[0] is the whole pair, so clientName is "3-0048" even when the name has other text around
  // it.
  return SensorAddress{static_cast<uint8_t>(*bus), static_cast<uint8_t>(*address), match[0].str()};
}

std::optional<SensorAddress> AddressFromKernelLine(std::string_view line) {
  // Only one trailing newline is dropped, so a line read with its newline still ends the address
  // at the line's end.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // Non-digits after the first space are skipped. Example: "zeps 2-0048" has its space at 4 and
  // busStart 5 ('2'), with the dash at 6, so the bus is 2.
  size_t busStart = space + 1;
  while (busStart < line.size() && !IsDigit(line[busStart])) ++busStart;
  const size_t dash = line.find('-', busStart);
  if (dash == std::string_view::npos) return std::nullopt;
  // A bad bus is only refused at the end, after the address has also been parsed.
  const auto bus = WholeNumber(line.substr(busStart, dash - busStart), 10, kMaxBus);
  size_t addressEnd = line.find(' ', dash + 1);
  if (addressEnd == std::string_view::npos) addressEnd = line.size();
  // For "zeps 2-0048" zeros are skipped from 7 to 9, leaving "48" = 0x48; an all-zero address
  // leaves empty text, which WholeNumber refuses.
  size_t addressStart = dash + 1;
  while (addressStart < addressEnd && line[addressStart] == '0') ++addressStart;
  const auto address =
      WholeNumber(line.substr(addressStart, addressEnd - addressStart), 16, kMaxAddress);
  if (!bus || !address) return std::nullopt;
  return SensorAddress{static_cast<uint8_t>(*bus), static_cast<uint8_t>(*address),
                       std::string(line.substr(busStart, addressEnd - busStart))};
}
