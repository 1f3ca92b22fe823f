// The boot-data upgrade: erase, write, then personalise the stored header.
#include "firmware/isp/OxZEPIFirmwareUpgrade.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"
#include "firmware/ImageFile.h"
#include "firmware/Progress.h"
#include "formats/BootdataHeader.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"

namespace {

// The EEPROM's page: the most one write may hold.
constexpr uint32_t kBlockSize = 128;
// The sensor's unique ID: 32 hexadecimal digits, 16 bytes in text order.
constexpr size_t kFuseIdDigits = 32;
constexpr uint32_t kFuseIdOffset = 5;
// The stored header: the checksums cover bytes 0 to 122 and are kept,
// little-endian, at 101 (fixed section) and 123 (whole header).
constexpr uint32_t kChecksummedBytes = 123;
constexpr uint32_t kFixChecksumOffset = 101;
constexpr uint32_t kTotalChecksumOffset = 123;
// The header the ISP reads back settles before the checksums are taken.
constexpr std::chrono::seconds kHeaderSettle{1};

bool IsFuseIdText(const std::string& text) {
  return text.size() == kFuseIdDigits && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

}  // namespace

OxZEPIFirmwareUpgrade::OxZEPIFirmwareUpgrade(OxOrvaneCamera& camera, uint8_t slave)
    : camera(&camera), slave(slave), eeprom(camera, slave) {}

int OxZEPIFirmwareUpgrade::CleanSensorFW() {
  const std::array<uint8_t, kBlockSize> erased = [] {
    std::array<uint8_t, kBlockSize> bytes{};
    bytes.fill(0xFF);
    return bytes;
  }();
  for (uint32_t offset = 0; offset < BootdataEeprom::kSize; offset += kBlockSize) {
    if (eeprom.Write(offset, kBlockSize, erased.data()) != 0) return -1;
  }
  return 0;
}

int OxZEPIFirmwareUpgrade::WriteImage(const std::vector<uint8_t>& image,
                                      std::function<void(int)> progress) {
  const size_t blocks = (image.size() + kBlockSize - 1) / kBlockSize;
  ox::firmware::Progress done(std::move(progress));
  done.AddStep(99);  // every block but the last
  done.AddStep(1);   // the last one
  for (size_t block = 0; block < blocks; ++block) {
    const size_t offset = block * kBlockSize;
    const auto length = static_cast<uint32_t>(std::min<size_t>(kBlockSize, image.size() - offset));
    if (eeprom.Write(static_cast<uint32_t>(offset), length, image.data() + offset) != 0) {
      return kWriteFailed;
    }
    if (block + 1 < blocks) {
      done.Child().SetFraction(block + 1, blocks);
    } else {
      done.Finish();
    }
  }
  return 0;
}

void OxZEPIFirmwareUpgrade::WriteFuseId() {
  std::string id;
  if (camera->GetSensorUniqueID(id) != 0) {
    OX_WARN("Get Unique Sensor ID Fail!");
    return;
  }
  OX_INFO("Get Unique Sensor ID: {}", id);
  // Anything but 32 hexadecimal digits would write a fuse ID the sensor
  // does not have.
  if (!IsFuseIdText(id)) {
    OX_WARN("Unique Sensor ID '{}' is not {} hexadecimal digits; the header keeps its fuse ID.", id,
            kFuseIdDigits);
    return;
  }
  for (uint32_t i = 0; i < kFuseIdDigits / 4; ++i) {
    std::array<uint8_t, 2> word{};
    ox::StoreBig16(word.data(),
                   static_cast<uint16_t>(std::stoul(id.substr(4 * i, 4), nullptr, 16)));
    if (eeprom.Write(kFuseIdOffset + 2 * i, word.size(), word.data()) != 0) {
      OX_WARN("Write Unique Sensor ID Fail!");
    }
  }
}

int OxZEPIFirmwareUpgrade::PersonaliseChecksums() {
  OX_DEBUG("Calculate CheckSum of Fixed Section...");
  OxHeaderV3 header{};
  uint8_t* bytes = ox::formats::BytesOf(header).data();
  if (eeprom.Read(0, kChecksummedBytes, bytes) != 0) return -1;
  ox::formats::UpdateHeaderV3Checksums(header);
  if (eeprom.Write(kFixChecksumOffset, 2, bytes + kFixChecksumOffset) != 0) return -1;
  OX_DEBUG("Fixed Checksum: 0x{:04x}", ox::LoadLittle16(bytes + kFixChecksumOffset));
  if (eeprom.Write(kTotalChecksumOffset, 2, bytes + kTotalChecksumOffset) != 0) return -1;
  OX_DEBUG("Total Checksum: 0x{:04x}", ox::LoadLittle16(bytes + kTotalChecksumOffset));
  return 0;
}

int OxZEPIFirmwareUpgrade::UpgradeSensorFW(std::string path, std::function<void(int)> progress) {
  std::vector<uint8_t> image;
  if (!ox::firmware::ReadImageFile(path, image)) {
    OX_ERROR("Failed to open firmware file");
    return kUnusableImage;
  }
  // Refused before the erase: the EEPROM would keep only the start of it,
  // and the camera nothing it can boot from.
  if (!BootdataEeprom::Holds(0, image.size())) {
    OX_ERROR("Firmware image of {} bytes does not fit the {}-byte boot-data EEPROM", image.size(),
             BootdataEeprom::kSize);
    return kUnusableImage;
  }
  OX_INFO("Start to clean sensor.");
  if (CleanSensorFW() != 0) {
    OX_ERROR("Failed to clean sensor.");
    return kEraseFailed;
  }
  OX_INFO("Clean sensor done.");
  if (const int written = WriteImage(image, std::move(progress)); written != 0) return written;

  uint8_t version = 0;
  if (camera->GetHeaderVersion(version) != 0) return -1;
  if (version == ox::formats::kHeaderV3Version) {
    WriteFuseId();
    ox::platform::Current().SleepFor(kHeaderSettle);
    auto header = std::make_unique<OxHeaderV3>();
    if (camera->GetBootdataHeaderV3(header) != 0) {
      OX_ERROR("GetBootdataHeaderV3 Fail!");
      return -1;
    }
    const auto& id = header->SensorFuseID;
    OX_DEBUG("Get Header Fuse ID: {} {} {} {} {} {} {} {} {} {} {} {} {} {} {}", id[0], id[1],
             id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11], id[12], id[13],
             id[14]);
    if (PersonaliseChecksums() != 0) return -1;
  }
  OX_INFO("DownloadBootdata Completed.");
  return 0;
}
