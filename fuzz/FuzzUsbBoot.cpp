/*
 * Checks the FX3 image readers and the cyusb configuration parser. ReadFx3Image first checks the
 * EEPROM size the header gives, then walks the layout's sections in order, tracking where the
 * previous one ended and summing each section's checksum to compare with the layout's own.
 */
#include "FuzzParsers.h"
#include "firmware/usb/fx3/CyusbConfig.h"
#include "formats/Fx3Image.h"

namespace fuzz {

void ReadFx3Image(ox::ByteSpan bytes) {
  uint32_t eepromSize = 0;
  const ox::formats::Fx3HeaderFault fault = ox::formats::ReadFx3Header(bytes, eepromSize);
  // Unless the signature is missing, the image is not executable or the input is under 4 bytes,
  // the size lies between 1 KiB and 128 KiB.
  Require(fault == ox::formats::Fx3HeaderFault::NoSignature ||
          (eepromSize >= 1024 && eepromSize <= 131072) ||
          fault == ox::formats::Fx3HeaderFault::NotExecutable || bytes.size() < 4);

  ox::formats::Fx3Layout layout;
  if (!ox::formats::ReadFx3Layout(bytes, layout)) return;
  Require(layout.end <= bytes.size());
  // Each section's data starts at least 8 bytes after the previous one ends, the first counted
  // from byte 4, and all end 12 bytes before layout.end.
  const uint8_t* previous = bytes.data() + 4;
  uint32_t sum = 0;
  for (const ox::formats::Fx3Section& section : layout.sections) {
    Require(section.data.data() >= previous + 8 &&
            section.data.data() + section.data.size() <= bytes.data() + layout.end - 12);
    Require(section.data.size() % 4 == 0 && !section.data.empty());
    previous = section.data.data() + section.data.size();
    sum += ox::formats::Fx3Checksum(section.data);
  }
  // The sections' sums must add up to exactly the checksum the layout computed.
  Require(sum == layout.computedChecksum);
}

void ReadCyusbConfig(ox::ByteSpan bytes) {
  const auto config = ox::firmware::fx3::ParseCyusbConfig(AsText(bytes));
  Require(config.devices.size() <= ox::firmware::fx3::CyusbConfig::kMaxDevices);
  for (const auto& device : config.devices) Require(device.description.size() <= 30);
  Require(config.logFile.size() <= 255 && config.pidFile.size() <= 255);
}

}  // namespace fuzz
