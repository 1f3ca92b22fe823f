/*
 * Two fuzz targets for firmware-image readers. ReadCombinedImage checks that an accepted FX20
 * image has matching CRCs, the input's size, at least one part and sound sections, then writes its
 * parts out again and requires the re-read to give the same parts. ReadIntelHex checks that a
 * rejected HEX text leaves no data but a fault text, and that an accepted one yields exactly the
 * bytes from its lowest to its highest address, within the FX20 firmware limit.
 */
#include <algorithm>

#include "FuzzParsers.h"
#include "formats/Crc.h"
#include "formats/Fx20Image.h"
#include "formats/IntelHex.h"

namespace fuzz {

namespace {

using ox::formats::Fx20Part;

// The section of an accepted image: inside the image, behind the main
// header, before the closing CRC, within its part's limit, data checking.
bool SectionIsSound(const ox::formats::Fx20Section& section, Fx20Part part, size_t imageSize) {
  // Summed in 64 bits so that a large offset plus length cannot wrap around and slip under the
  // bound below.
  const uint64_t end = uint64_t{section.offset} + section.length;
  // A section starts at byte 64 or later, past the main header, and ends at least 4 bytes before
  // the image's end, leaving room for the closing CRC.
  return section.headerRead && section.dataRead && section.offset >= 64 && end <= imageSize - 4 &&
         section.data.size() == section.dataSize &&
         section.dataSize <= ox::formats::Fx20TraitsOf(part).maxSize &&
         section.dataCrc ==
             ox::formats::ComputeCrc(ox::formats::CrcKind::Fx20Image32, section.data);
}

}  // namespace

void ReadCombinedImage(ox::ByteSpan bytes) {
  ox::formats::Fx20Image image;
  const ox::formats::Fx20ImageFault fault = ox::formats::ReadFx20Image(bytes, image);
  // A fault has text exactly when its kind is not None.
  Require(!ox::formats::Fx20ImageFaultText(fault).empty() ==
          (fault.kind != ox::formats::Fx20ImageFaultKind::None));
  if (fault.kind != ox::formats::Fx20ImageFaultKind::None) return;

  // The CRCs stored in the image must equal those the reader computed over it.
  Require(image.headerCrc == image.computedHeaderCrc && image.imageCrc == image.computedImageCrc);
  Require(image.totalSize == bytes.size() && (image.fpga.present || image.firmware.present));
  for (const Fx20Part part : {Fx20Part::Fpga, Fx20Part::Firmware}) {
    const ox::formats::Fx20Section& section = image.SectionOf(part);
    Require(!section.present || SectionIsSound(section, part, bytes.size()));
  }

  // The parts written again as an image read back the same.
  const std::vector<uint8_t> fpga(image.fpga.data.begin(), image.fpga.data.end());
  const std::vector<uint8_t> firmware(image.firmware.data.begin(), image.firmware.data.end());
  // The content points at these copies, so they stay in scope through the write below.
  ox::formats::Fx20ImageContent content;
  // An absent part is passed as null so that the rewritten image lacks it too, which the last
  // check confirms.
  content.fpga = image.fpga.present ? &fpga : nullptr;
  content.firmware = image.firmware.present ? &firmware : nullptr;
  content.deviceFamily = image.deviceFamily;
  content.buildDate = image.buildDate;
  const std::vector<uint8_t> rewritten = ox::formats::WriteFx20Image(content);
  ox::formats::Fx20Image again;
  Require(ox::formats::ReadFx20Image(rewritten, again).kind ==
          ox::formats::Fx20ImageFaultKind::None);
  Require(std::equal(again.fpga.data.begin(), again.fpga.data.end(), fpga.begin(), fpga.end()));
  Require(std::equal(again.firmware.data.begin(), again.firmware.data.end(), firmware.begin(),
                     firmware.end()));
  Require(again.fpga.present == image.fpga.present &&
          again.firmware.present == image.firmware.present);
}

void ReadIntelHex(ox::ByteSpan bytes) {
  // FX20 firmware's limit: what the builder reads HEX files with.
  constexpr size_t kMaxSpan = ox::formats::kFx20MaxFirmwareSize;
  const std::string text = AsText(bytes);
  std::vector<uint8_t> data;
  const ox::formats::IntelHexResult result = ox::formats::ParseIntelHex(text, kMaxSpan, data);
  if (result.fault != ox::formats::IntelHexFault::None) {
    Require(data.empty() && !ox::formats::IntelHexFaultText(result, kMaxSpan).empty());
    // Only a NoData fault may come without a line; every other fault names a line counted from 1.
    Require(result.fault == ox::formats::IntelHexFault::NoData || result.line >= 1);
    return;
  }
  // The address span stays below the limit: lowest 0x100 and highest 0x1FF give a span of 0xFF,
  // which is under any limit above 256.
  Require(result.lowest <= result.highest && result.highest - result.lowest < kMaxSpan);
  // The data covers every address in the span, so 0x100 to 0x1FF yields exactly 256 bytes.
  Require(data.size() == result.highest - result.lowest + 1);
}

}  // namespace fuzz
