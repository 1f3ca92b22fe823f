// Boot-data headers: the records that open a module's ISP boot data, and the
// entry points that read them from a camera or from an image file.
//
// Both records are the stored bytes themselves, packed. Multi-byte numbers
// are kept in the store's little-endian order, which is also the order of
// the hosts the SDK runs on.
#pragma once

#include <orvanesdk/OxExport.h>

#include <cstdint>
#include <memory>
#include <string>

class OxCamera;

#pragma pack(push, 1)

/// Boot-data header, version 3 (125 bytes).
struct OxHeaderV3 {
  uint8_t HeaderVersion;   ///< 3
  uint16_t ContentOffset;  ///< offset of the boot-data content
  uint16_t SensorType;
  uint8_t SensorFuseID[16];  ///< the sensor's unique ID, in the order of its hex text
  uint8_t ProductName[64];   ///< text, zero-padded
  uint8_t LensID[16];
  uint16_t FixChecksum;    ///< bytes 0 to 100; 0xFFFF: never written
  uint8_t HQFWVersion[2];  ///< major, minor
  uint16_t VendorFWVersion;
  uint16_t CustomNumber;
  uint8_t BuildDate[6];  ///< three numbers of the date, three of the time
  uint16_t MIPIDataRate;
  uint32_t ContentLength;
  uint16_t ContentChecksum;
  uint16_t TotalChecksum;  ///< bytes 0 to 122
};

/// Boot-data header, version 2 (144 bytes). Only the version bytes are
/// interpreted; the rest is carried as read.
struct OxHeaderV2 {
  uint8_t HeaderVersion;  ///< 2
  uint8_t Reserved1[66];
  uint8_t FirmwareVersion1;  ///< offset 67
  uint8_t Reserved2[64];
  uint8_t FirmwareVersion2;  ///< offset 132
  uint8_t FirmwareVersion3;  ///< offset 133
  uint8_t Reserved3[10];
};

#pragma pack(pop)

static_assert(sizeof(OxHeaderV3) == 125, "OxHeaderV3 is 125 stored bytes");
static_assert(sizeof(OxHeaderV2) == 144, "OxHeaderV2 is 144 stored bytes");

/// The camera's boot-data header version (0 to 255), or -1.
ORVANESDK_API int OxGetHeaderVersion(std::shared_ptr<OxCamera> camera);
/// Reads the camera's version-3 header into `header` (allocated when empty).
ORVANESDK_API int OxGetBootdataHeaderV3(std::shared_ptr<OxCamera> camera,
                                        std::unique_ptr<OxHeaderV3>& header);
/// Reads the camera's version-2 header into `header` (allocated when empty).
ORVANESDK_API int OxGetBootdataHeaderV2(std::shared_ptr<OxCamera> camera,
                                        std::unique_ptr<OxHeaderV2>& header);
/// Reads a version-3 header from a bare boot-data image or from a module
/// firmware image. 0, or -1 when the file holds no version-3 header.
ORVANESDK_API int OxGetBootdataHeaderV3FromFile(std::string path,
                                                std::unique_ptr<OxHeaderV3>& header);
/// Reads a version-2 header from a bare boot-data image. 0 or -1.
ORVANESDK_API int OxGetBootdataHeaderV2FromFile(std::string path,
                                                std::unique_ptr<OxHeaderV2>& header);
/// The ISP firmware version from the camera's boot-data header, such as
/// "01.05.12.00"; the text is left as it was for an unknown header version.
ORVANESDK_API int OxGetSensorFirmwareVersion(std::shared_ptr<OxCamera> camera,
                                             std::string& version);
