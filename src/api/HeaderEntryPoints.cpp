// Boot-data headers read from the maker's cameras, and the ISP firmware
// version they carry.
#include <orvanesdk/OxHeaders.h>

#include "api/MakerKinds.h"
#include "formats/BootdataHeader.h"

using ox::api::MakerKind;
using ox::api::WithCameraOfKind;

int OxGetHeaderVersion(std::shared_ptr<OxCamera> camera) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera& c) {
    uint8_t version = 0;
    return c.GetHeaderVersion(version) == 0 ? static_cast<int>(version) : -1;
  });
}

int OxGetBootdataHeaderV3(std::shared_ptr<OxCamera> camera, std::unique_ptr<OxHeaderV3>& header) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetBootdataHeaderV3(header); });
}

int OxGetBootdataHeaderV2(std::shared_ptr<OxCamera> camera, std::unique_ptr<OxHeaderV2>& header) {
  return WithCameraOfKind<MakerKind>(
      __func__, camera, [&](OxOrvaneCamera& c) { return c.GetBootdataHeaderV2(header); });
}

namespace {

// The version text of a header read from the camera with `read`.
template <typename Header>
int VersionFromHeader(const std::shared_ptr<OxCamera>& camera,
                      int (*read)(std::shared_ptr<OxCamera>, std::unique_ptr<Header>&),
                      std::string (*text)(const Header&), std::string& version) {
  auto header = std::make_unique<Header>();
  const int result = read(camera, header);
  if (result < 0) return result;
  version = text(*header);
  return 0;
}

}  // namespace

int OxGetSensorFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version) {
  return WithCameraOfKind<MakerKind>(__func__, camera, [&](OxOrvaneCamera&) {
    const int headerVersion = OxGetHeaderVersion(camera);
    // A header that cannot be read is a failure, not an unknown version.
    if (headerVersion < 0) return headerVersion;
    if (headerVersion == 2) {
      return VersionFromHeader(camera, OxGetBootdataHeaderV2, ox::formats::HeaderV2FirmwareVersion,
                               version);
    }
    if (headerVersion == 3) {
      return VersionFromHeader(camera, OxGetBootdataHeaderV3, ox::formats::HeaderV3FirmwareVersion,
                               version);
    }
    return 0;
  });
}
