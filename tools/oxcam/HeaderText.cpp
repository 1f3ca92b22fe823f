/*
 * Renders the same boot-data header fields as plain label and value string pairs, with bytes in
 * hexadecimal, 16-bit words as 0x-prefixed hexadecimal and stored names cut at their first zero
 * byte. PrintLines then prints any such list as two aligned columns through Print.
 */
#include "HeaderText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Output.h"

namespace oxcam {
namespace {

std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < count; ++i) {
    // Two uppercase hexadecimal digits per byte with no separator; digits has room for the
    // terminator.
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

std::string Hex16(unsigned value) {
  char text[8];
  // Masked to 16 bits so the text is at most "0xFFFF" and fits the buffer.
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return text;
}

std::string Text(const uint8_t* bytes, size_t capacity) {
  // Without a zero byte the whole capacity is used, so reading stops at the end of the array.
  const void* end = std::memchr(bytes, 0, capacity);
  const size_t length = end ? static_cast<const uint8_t*>(end) - bytes : capacity;
  std::string text(reinterpret_cast<const char*>(bytes), length);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return text;
}

}  // namespace

Lines DescribeHeader(const OxHeaderV3& h) {
  char date[32];
  // Each of the six bytes prints in two or three digits, which 32 bytes always hold.
  std::snprintf(date, sizeof date, "%02u-%02u-%02u %02u:%02u:%02u", h.BuildDate[0], h.BuildDate[1],
                h.BuildDate[2], h.BuildDate[3], h.BuildDate[4], h.BuildDate[5]);
  return {
      {"Header version", "3"},
      {"Product name", Text(h.ProductName, sizeof h.ProductName)},
      {"Sensor type", Hex16(h.SensorType)},
      {"Sensor fuse ID", Hex(h.SensorFuseID, sizeof h.SensorFuseID)},
      {"Lens ID", Hex(h.LensID, sizeof h.LensID)},
      {"HQ firmware", std::to_string(h.HQFWVersion[0]) + "." + std::to_string(h.HQFWVersion[1])},
      {"Vendor firmware", Hex16(h.VendorFWVersion)},
      {"Custom number", Hex16(h.CustomNumber)},
      {"Build date", date},
      {"MIPI data rate", std::to_string(h.MIPIDataRate)},
      {"Content offset", std::to_string(h.ContentOffset)},
      {"Content length", std::to_string(h.ContentLength)},
      {"Fixed checksum", Hex16(h.FixChecksum)},
      {"Content checksum", Hex16(h.ContentChecksum)},
      {"Total checksum", Hex16(h.TotalChecksum)},
  };
}

Lines DescribeHeader(const OxHeaderV2& h) {
  return {
      {"Header version", "2"},
      {"Firmware version", std::to_string(h.FirmwareVersion1) + "." +
                               std::to_string(h.FirmwareVersion2) + "." +
                               std::to_string(h.FirmwareVersion3)},
  };
}

void PrintLines(const Lines& lines) {
  // The width is the longest label plus one for its colon; labels "Lens ID" and "Header version"
  // give 15, so every value starts in the same column.
  size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.first.size() + 1);
  for (const auto& [label, value] : lines) {
    // "%-*s" takes the width as int and left-aligns the label with its colon, followed by one
    // space and the value.
    Print("%-*s %s\n", static_cast<int>(width), (label + ":").c_str(), value.c_str());
  }
}

}  // namespace oxcam
