/*
 * Reads the header field by field into a local record and copies it out only when every field was
 * read.
 */
#include "formats/FirmwareHeader.h"

namespace ox::formats {

bool ReadFirmwareHeader(ByteReader& reader, FirmwareHeader& header) {
  // Checking the full size first keeps the reader's position unmoved on failure.
  if (reader.Remaining() < kFirmwareHeaderSize) return false;
  FirmwareHeader read;
  const bool complete = reader.ReadBytes(read.version) && reader.ReadLe32(read.controlAddr) &&
                        reader.ReadLe32(read.controlLen) && reader.ReadLe32(read.bootdataAddr) &&
                        reader.ReadLe32(read.bootdataLen);
  if (complete) header = read;
  return complete;
}

}  // namespace ox::formats
