// Boot-data headers read from image files: a bare boot-data image starts
// with the header; a family-S module firmware image starts with its
// FirmwareHeader, and the header opens its boot-data section, right after
// the control section.
#include <orvanesdk/OxHeaders.h>

#include <fstream>
#include <memory>
#include <string>

#include "common/ByteOrder.h"
#include "firmware/FirmwareHeader.h"
#include "log/OxLogger.h"

namespace {

constexpr uint8_t kHeaderV2 = 2;
constexpr uint8_t kHeaderV3 = 3;

// Reads exactly sizeof(Record) bytes; false on a short read.
template <typename Record>
bool ReadRecord(std::ifstream& file, Record& record) {
  file.read(reinterpret_cast<char*>(&record), sizeof(Record));
  return file.gcount() == static_cast<std::streamsize>(sizeof(Record));
}

bool OpenImage(std::ifstream& file, const std::string& path) {
  file.open(path, std::ios::binary);
  if (file.is_open()) return true;
  OX_ERROR("Open Bootdata File Fail! binfile path={}", path);
  return false;
}

// The header inside a module firmware image: skip the control section
// named by the FirmwareHeader and read the header that follows it.
int ReadHeaderV3FromFirmwareImage(const std::string& path, OxHeaderV3& header) {
  std::ifstream file;
  if (!OpenImage(file, path)) return -1;
  FirmwareHeader image{};
  if (!ReadRecord(file, image)) {
    OX_ERROR("Failed to read BinInfo");
    return -1;
  }
  OX_DEBUG("Bin file version: {}.{}.{}.{}", image.version[0], image.version[1], image.version[2],
           image.version[3]);
  const uint32_t controlLen = ox::LoadLittle32(reinterpret_cast<const uint8_t*>(&image) +
                                               offsetof(FirmwareHeader, controlLen));
  if (!file.seekg(static_cast<std::streamoff>(controlLen), std::ios::cur)) {
    OX_ERROR("Failed to seek to header position");
    return -1;
  }
  if (!ReadRecord(file, header)) {
    OX_ERROR("Failed to read header");
    return -1;
  }
  if (header.HeaderVersion == kHeaderV3) return 0;
  OX_WARN("Invalid header version: {}", header.HeaderVersion);
  return -1;
}

enum class BareImage { Valid, OtherVersion, Unreadable };

// Replaces `header` with the first bytes of the image at `path`; Valid when
// they carry `version`.
template <typename Header>
BareImage ReadBareImage(const std::string& path, std::unique_ptr<Header>& header, uint8_t version) {
  std::ifstream file;
  if (!OpenImage(file, path)) return BareImage::Unreadable;
  header = std::make_unique<Header>();
  if (!ReadRecord(file, *header)) {
    OX_ERROR("Failed to read header from file");
    return BareImage::Unreadable;
  }
  return header->HeaderVersion == version ? BareImage::Valid : BareImage::OtherVersion;
}

}  // namespace

int OxGetBootdataHeaderV3FromFile(std::string path, std::unique_ptr<OxHeaderV3>& header) {
  switch (ReadBareImage(path, header, kHeaderV3)) {
    case BareImage::Unreadable: return -1;
    case BareImage::Valid: OX_DEBUG("Valid OxHeaderV3 found"); return 0;
    case BareImage::OtherVersion: break;
  }
  OX_DEBUG("Not a valid ZEPI OxHeaderV3, trying ZEPS format");
  return ReadHeaderV3FromFirmwareImage(path, *header);
}

int OxGetBootdataHeaderV2FromFile(std::string path, std::unique_ptr<OxHeaderV2>& header) {
  switch (ReadBareImage(path, header, kHeaderV2)) {
    case BareImage::Unreadable: return -1;
    case BareImage::Valid: OX_DEBUG("Valid OxHeaderV2 found"); return 0;
    case BareImage::OtherVersion: break;
  }
  OX_WARN("Invalid header version: {}", header->HeaderVersion);
  return -1;
}
