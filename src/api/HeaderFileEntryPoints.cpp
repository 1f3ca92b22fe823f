// Boot-data headers read from image files: the file is read whole, the
// header found in its bytes, and each way the search can end is told in the
// entry point's own words.
#include <orvanesdk/OxHeaders.h>

#include <memory>
#include <string>
#include <vector>

#include "api/EntryFrame.h"
#include "firmware/ImageFile.h"
#include "formats/BootdataHeader.h"
#include "log/OxLogger.h"

using ox::formats::HeaderV2Found;
using ox::formats::HeaderV3Found;

namespace {

// The whole image file; a file that cannot be opened is reported in the
// entry point's name.
bool ReadImage(const OxCallSite& entryPoint, const std::string& path, std::vector<uint8_t>& image) {
  if (ox::firmware::ReadImageFile(path, image)) return true;
  OX_ERROR_AT(entryPoint, "Open Bootdata File Fail! binfile path={}", path);
  return false;
}

}  // namespace

// Function try blocks keep the entry point's own name in its messages.
int OxGetBootdataHeaderV3FromFile(std::string path, std::unique_ptr<OxHeaderV3>& header) try {
  std::vector<uint8_t> image;
  if (!ReadImage(OX_CALL_SITE, path, image)) return -1;
  const ox::formats::HeaderV3Search search = ox::formats::FindHeaderV3(image);
  header = std::make_unique<OxHeaderV3>(search.header);
  if (search.found == HeaderV3Found::ImageTooShort) {
    OX_ERROR("Failed to read header from file");
    return -1;
  }
  if (search.found == HeaderV3Found::InBareImage) {
    OX_DEBUG("Valid OxHeaderV3 found");
    return 0;
  }
  OX_DEBUG("Not a valid ZEPI OxHeaderV3, trying ZEPS format");
  const auto& version = search.firmwareHeader.version;
  OX_DEBUG("Bin file version: {}.{}.{}.{}", version[0], version[1], version[2], version[3]);
  if (search.found == HeaderV3Found::BootdataTooShort) {
    OX_ERROR("Failed to read header");
    return -1;
  }
  if (search.found == HeaderV3Found::OtherVersionInFirmwareImage) {
    OX_WARN("Invalid header version: {}", header->HeaderVersion);
    return -1;
  }
  return 0;
} catch (...) {
  return ox::api::EscapedExceptionResult(__func__, -1);
}

int OxGetBootdataHeaderV2FromFile(std::string path, std::unique_ptr<OxHeaderV2>& header) try {
  std::vector<uint8_t> image;
  if (!ReadImage(OX_CALL_SITE, path, image)) return -1;
  const ox::formats::HeaderV2Search search = ox::formats::FindHeaderV2(image);
  header = std::make_unique<OxHeaderV2>(search.header);
  switch (search.found) {
    case HeaderV2Found::ImageTooShort: OX_ERROR("Failed to read header from file"); return -1;
    case HeaderV2Found::OtherVersion:
      OX_WARN("Invalid header version: {}", header->HeaderVersion);
      return -1;
    case HeaderV2Found::InBareImage: OX_DEBUG("Valid OxHeaderV2 found"); return 0;
  }
  return -1;
} catch (...) {
  return ox::api::EscapedExceptionResult(__func__, -1);
}
