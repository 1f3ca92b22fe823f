/*
 * Reads the name and skips the version of a sensor-configuration image. It then reads 4-byte
 * register records until fewer than 4 bytes remain, and counts the bytes left over.
 */
#include "formats/SensorConfigImage.h"

#include <utility>

#include "formats/ByteReader.h"

namespace ox::formats {

bool ParseSensorConfigImage(ByteSpan bytes, SensorConfigImage& image) {
  ByteReader reader(bytes);
  std::string name;
  if (!reader.ReadFixedString(kSensorConfigNameField, name) ||
      !reader.Skip(kSensorConfigVersionField)) {
    return false;
  }
  SensorConfigImage parsed;
  parsed.productName = std::move(name);
  uint16_t address = 0;
  uint16_t value = 0;
  // Testing Remaining first means a record cut short is never half read; its bytes are counted
  // below instead.
  while (reader.Remaining() >= 4 && reader.ReadLe16(address) && reader.ReadBe16(value)) {
    parsed.registers[address] = value;
  }
  parsed.trailingBytes = reader.Remaining();
  image = std::move(parsed);
  return true;
}

}  // namespace ox::formats
