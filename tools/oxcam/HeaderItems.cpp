/*
 * Turns version 3 and version 2 boot-data headers into labelled Items, each with a display text
 * and, for numeric fields, a JSON value. Byte arrays become uppercase hexadecimal, 16-bit words
 * 0x-prefixed hexadecimal, fixed-size name fields text cut at the first zero byte, and the build
 * date six two-digit numbers.
 */
#include "HeaderItems.h"

#include <cstdio>
#include <cstring>

namespace oxcam {
namespace {

// Two hexadecimal digits per byte with no separator: bytes 0x0A and 0xFF give "0AFF"; digits holds
// two digits and the terminator.
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

// A 16-bit word: shown in hexadecimal, a number in JSON.
Item Word(std::string label, std::string key, unsigned value) {
  char text[8];
  // Masked to 16 bits, so the text fits the eight-byte buffer as at most "0xFFFF" and the JSON
  // number matches the text.
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return Item{std::move(label), std::move(key), text, static_cast<long>(value & 0xFFFF), {}};
}

Item Number(std::string label, std::string key, long value) {
  return Item{std::move(label), std::move(key), std::to_string(value), value, {}};
}

std::string Text(const uint8_t* bytes, size_t capacity) {
  // The field need not hold a zero byte; without one all capacity bytes are used, and nothing past
  // the array is read.
  const void* end = std::memchr(bytes, 0, capacity);
  const size_t length = end ? static_cast<const uint8_t*>(end) - bytes : capacity;
  std::string text(reinterpret_cast<const char*>(bytes), length);
  for (char& c : text) {
    // Non-printable bytes become '?', so stored names cannot send control characters to a
    // terminal.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return text;
}

}  // namespace

Items HeaderItems(const OxHeaderV3& h) {
  char date[32];
  // Each date byte prints as at least two and at most three digits, so 32 bytes hold the longest
  // result.
  std::snprintf(date, sizeof date, "%02u-%02u-%02u %02u:%02u:%02u", h.BuildDate[0], h.BuildDate[1],
                h.BuildDate[2], h.BuildDate[3], h.BuildDate[4], h.BuildDate[5]);
  return {
      Number("Header version", "header_version", 3),
      TextItem("Product name", "product_name", Text(h.ProductName, sizeof h.ProductName)),
      Word("Sensor type", "sensor_type", h.SensorType),
      TextItem("Sensor fuse ID", "sensor_fuse_id", Hex(h.SensorFuseID, sizeof h.SensorFuseID)),
      TextItem("Lens ID", "lens_id", Hex(h.LensID, sizeof h.LensID)),
      TextItem("HQ firmware", "hq_firmware",
               std::to_string(h.HQFWVersion[0]) + "." + std::to_string(h.HQFWVersion[1])),
      Word("Vendor firmware", "vendor_firmware", h.VendorFWVersion),
      Word("Custom number", "custom_number", h.CustomNumber),
      TextItem("Build date", "build_date", date),
      Number("MIPI data rate", "mipi_data_rate", h.MIPIDataRate),
      Number("Content offset", "content_offset", h.ContentOffset),
      Number("Content length", "content_length", h.ContentLength),
      Word("Fixed checksum", "fixed_checksum", h.FixChecksum),
      Word("Content checksum", "content_checksum", h.ContentChecksum),
      Word("Total checksum", "total_checksum", h.TotalChecksum),
  };
}

Items HeaderItems(const OxHeaderV2& h) {
  return {
      Number("Header version", "header_version", 2),
      TextItem("Firmware version", "firmware_version",
               std::to_string(h.FirmwareVersion1) + "." + std::to_string(h.FirmwareVersion2) + "." +
                   std::to_string(h.FirmwareVersion3)),
  };
}

}  // namespace oxcam
