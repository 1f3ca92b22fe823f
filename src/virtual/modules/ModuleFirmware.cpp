/*
 * Builds the byte contents of a simulated module microcontroller's flash and of firmware image
 * files, and checks an application the way the firmware does when it starts. BuildApplication
 * writes a 24-byte descriptor, pseudo-random program bytes and a loader CRC over those bytes;
 * ReadApplication accepts the result only if the magic, length, boot-data address and CRC all
 * check. FactoryFlash places the NXP boot sectors (NXP parts only), the application, the boot-data
 * header and the calibration block into erased 0xFF flash at the offsets of the part's layout.
 * BuildFirmwareImage writes each section with its address and length, and SampleContents supplies
 * the fixed sample sections.
 */
#include "virtual/modules/ModuleFirmware.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "virtual/modules/BootDataHeader.h"
#include "virtual/modules/LoaderCrc.h"

namespace ox::virt {
namespace {

constexpr uint8_t kMagic[4] = {'O', 'X', 'M', 'C'};
constexpr uint32_t kFactoryApplicationLength = 0x3000;
// The 1024-byte calibration block ends with a 16-byte MD5 digest at 1008..1023, which covers bytes
// 0..1007.
constexpr size_t kDigestAt = 1008;

// Each byte is widened to 32 bits before shifting, so the shift by 24 stays unsigned; bytes 01 02
// 00 00 give 0x0201.
uint32_t Little32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

void PutLittle32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes the most significant byte first; only the calibration block uses this order.
void PutBig32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
}

void AppendLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A fixed linear congruential sequence: bytes that look like a program's.
void FillPseudoRandom(uint8_t* bytes, size_t count) {
  // Each call restarts from the same seed, so a given count always yields the same bytes and built
  // images and their CRCs are reproducible.
  uint32_t state = 0x2545F491;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(state >> 16);
  }
}

// memcpy copies the float's bit pattern without breaking aliasing rules; 1.0f gives 0x3F800000.
uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

const FlashLayout& FlashLayoutOf(uint8_t mcuKind) {
  return mcuKind == kNxpKind ? kNxpFlash : kTiFlash;
}

ApplicationInfo ReadApplication(const std::vector<uint8_t>& flash, const FlashLayout& layout) {
  ApplicationInfo info;
  // A flash of the wrong size, or any failed check below, returns the default info: runs false and
  // all fields zero.
  if (flash.size() != layout.size) return info;
  const uint8_t* descriptor = flash.data() + layout.application;
  const uint32_t length = Little32(descriptor + 12);
  const uint32_t bootdata = Little32(descriptor + 20);
  // The length bound is checked before the CRC, and the || stops at the first failure, so the CRC
  // never reads past the calibration block. On TI, L may reach 0x1F800 and B may reach 0x1F700,
  // which leaves the 256-byte header window before the calibration block.
  if (!std::equal(std::begin(kMagic), std::end(kMagic), descriptor) ||
      length < kApplicationDescriptorSize || length > layout.calibration - layout.application ||
      bootdata > layout.calibration - kBootDataWindow ||
      LoaderCrc(descriptor + kApplicationDescriptorSize, length - kApplicationDescriptorSize) !=
          Little32(descriptor + 16)) {
    return info;
  }
  info.runs = true;
  std::copy_n(descriptor + 4, 4, info.version.begin());
  info.mcuKind = descriptor[8];
  info.boardId = descriptor[9];
  info.bootdataAddress = bootdata;
  return info;
}

std::vector<uint8_t> BuildApplication(const std::array<uint8_t, 4>& version, uint8_t mcuKind,
                                      uint8_t boardId, uint32_t length, uint32_t bootdataAddress) {
  // Raising length to 24 keeps the descriptor whole and stops length - 24 from wrapping below
  // zero.
  length = std::max(length, kApplicationDescriptorSize);
  std::vector<uint8_t> application(length, 0);
  std::copy(std::begin(kMagic), std::end(kMagic), application.begin());
  std::copy(version.begin(), version.end(), application.begin() + 4);
  application[8] = mcuKind;
  application[9] = boardId;
  PutLittle32(&application[12], length);
  PutLittle32(&application[20], bootdataAddress);
  FillPseudoRandom(&application[kApplicationDescriptorSize], length - kApplicationDescriptorSize);
  // The CRC is computed only after the program bytes are filled. Bytes 10 and 11 of the descriptor
  // stay zero.
  PutLittle32(&application[16], LoaderCrc(application.data() + kApplicationDescriptorSize,
                                          length - kApplicationDescriptorSize));
  return application;
}

std::vector<uint8_t> BuildCalibrationBlock(const CalibrationSettings& c) {
  // Width and height are 16-bit big-endian values at bytes 0..3. Nine floats follow at bytes
  // 4..39, which matches kIntrinsicsSize, and the bytes up to 1007 stay 0xFF.
  std::vector<uint8_t> block(kCalibrationSize, 0xFF);
  block[0] = static_cast<uint8_t>(c.width >> 8);
  block[1] = static_cast<uint8_t>(c.width);
  block[2] = static_cast<uint8_t>(c.height >> 8);
  block[3] = static_cast<uint8_t>(c.height);
  const float values[] = {c.focalLength[0],    c.focalLength[1], c.principalPoint[0],
                          c.principalPoint[1], c.radial[0],      c.radial[1],
                          c.radial[2],         c.tangential[0],  c.tangential[1]};
  size_t at = 4;
  for (float value : values) {
    PutBig32(&block[at], FloatBits(value));
    at += 4;
  }
  // The unique_ptr frees the checksum on every return path.
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> md5(g_checksum_new(G_CHECKSUM_MD5),
                                                                   &g_checksum_free);
  g_checksum_update(md5.get(), block.data(), kDigestAt);
  // digestLength gives the space left after kDigestAt, which is 16 bytes and exactly fits an MD5
  // digest.
  gsize digestLength = kCalibrationSize - kDigestAt;
  g_checksum_get_digest(md5.get(), &block[kDigestAt], &digestLength);
  return block;
}

std::vector<uint8_t> NxpBootSectors() {
  // Covers the first 0x800 bytes, which hold the vector table and the configuration sector;
  // anything not written stays erased.
  std::vector<uint8_t> sectors(kNxpFlash.application, 0xFF);
  PutLittle32(&sectors[0], 0x1FFFE000);                    // initial stack pointer
  PutLittle32(&sectors[4], kNxpFlash.application | 0x01);  // reset vector (Thumb)
  // Configuration field: backdoor key and protection bytes left open, the
  // security byte unsecured; factory trim data after it.
  constexpr uint32_t kSecurityByte = kNxpConfigurationSector + 0x0C;
  constexpr uint32_t kTrimData = kNxpConfigurationSector + 0x10;
  sectors[kSecurityByte] = 0xFE;
  // Trim data fills 0x410 up to 0x800, which is 0x3F0 bytes.
  FillPseudoRandom(&sectors[kTrimData], kNxpFlash.application - kTrimData);
  return sectors;
}

std::vector<uint8_t> FactoryFlash(const ModuleSettings& settings) {
  const FlashLayout& layout = FlashLayoutOf(settings.mcuKind);
  std::vector<uint8_t> flash(layout.size, 0xFF);
  // The TI layout has nothing below the application, so only NXP flash gets the boot sectors.
  if (settings.mcuKind == kNxpKind) {
    const std::vector<uint8_t> sectors = NxpBootSectors();
    std::copy(sectors.begin(), sectors.end(), flash.begin());
  }
  // The application keeps the default boot-data address 0x4000, the same place the header is
  // copied to below, so ReadApplication's address points at it on both parts.
  const std::vector<uint8_t> application = BuildApplication(
      settings.moduleFirmware, settings.mcuKind, settings.boardId, kFactoryApplicationLength);
  std::copy(application.begin(), application.end(), flash.begin() + layout.application);
  const std::vector<uint8_t> header = BuildBootDataHeader(settings.header, settings.sensor.fuseId);
  // The header goes to 0x4000 on both layouts. Product information is left erased.
  std::copy(header.begin(), header.end(), flash.begin() + kFactoryBootdataAddress);
  const std::vector<uint8_t> calibration = BuildCalibrationBlock(settings.calibration);
  std::copy(calibration.begin(), calibration.end(), flash.begin() + layout.calibration);
  return flash;
}

std::vector<uint8_t> BuildFirmwareImage(const FirmwareImageContents& c) {
  // The image opens with the four version bytes. Each length is cut to 32 bits. The control and
  // boot-data bodies follow all four header words.
  std::vector<uint8_t> image(c.version.begin(), c.version.end());
  AppendLittle32(image, c.controlAddress);
  AppendLittle32(image, static_cast<uint32_t>(c.control.size()));
  AppendLittle32(image, c.bootdataAddress);
  AppendLittle32(image, static_cast<uint32_t>(c.bootdata.size()));
  image.insert(image.end(), c.control.begin(), c.control.end());
  image.insert(image.end(), c.bootdata.begin(), c.bootdata.end());
  AppendLittle32(image, c.productInfoAddress);
  AppendLittle32(image, static_cast<uint32_t>(c.productInfo.size()));
  image.insert(image.end(), c.productInfo.begin(), c.productInfo.end());
  AppendLittle32(image, c.calibrationAddress);
  AppendLittle32(image, static_cast<uint32_t>(c.calibration.size()));
  image.insert(image.end(), c.calibration.begin(), c.calibration.end());
  return image;
}

namespace {

// Version 24.12.01.02 for a part of `mcuKind`: a 12 KiB application (on
// NXP parts after the boot sectors), 24 KiB of boot data at 0x4000 opening
// with a boot-data header for `product`, product information, the default
// calibration, each where the part keeps it.
FirmwareImageContents SampleContents(uint8_t mcuKind, const std::string& product) {
  constexpr uint32_t kContentOffset = 0x80;
  const FlashLayout& layout = FlashLayoutOf(mcuKind);
  FirmwareImageContents c;
  c.version = {24, 12, 1, 2};
  c.bootdataAddress = 0x4000;
  // On NXP the control section is the 0x800 bytes of boot sectors followed by the application. Its
  // address keeps the default 0, so the application still lands at 0x800.
  c.control = mcuKind == kNxpKind ? NxpBootSectors() : std::vector<uint8_t>{};
  const std::vector<uint8_t> application =
      BuildApplication(c.version, mcuKind, 0x01, 0x3000, c.bootdataAddress);
  c.control.insert(c.control.end(), application.begin(), application.end());
  // The header overwrites the start of the erased 0x6000 bytes. Pseudo-random content follows from
  // 0x80.
  c.bootdata.assign(0x6000, 0xFF);
  HeaderSettings header;
  header.productName = product;
  header.buildDate = {24, 12, 1, 12, 0, 0};
  header.contentOffset = kContentOffset;
  // 0x6000 - 0x80 gives a content length of 0x5F80.
  header.contentLength = static_cast<uint32_t>(c.bootdata.size() - kContentOffset);
  const std::vector<uint8_t> headerBytes = BuildBootDataHeader(header, SensorSettings{}.fuseId);
  std::copy(headerBytes.begin(), headerBytes.end(), c.bootdata.begin());
  FillPseudoRandom(&c.bootdata[kContentOffset], c.bootdata.size() - kContentOffset);
  const std::string text = product + " sample module firmware";
  c.productInfoAddress = layout.productInfo;
  c.productInfo.assign(0x100, 0);
  // The text is copied into 256 zero bytes, so the bytes after it stay zero.
  std::copy(text.begin(), text.end(), c.productInfo.begin());
  c.calibrationAddress = layout.calibration;
  // A default CalibrationSettings gives the sample's calibration block.
  c.calibration = BuildCalibrationBlock(CalibrationSettings{});
  return c;
}

}  // namespace

std::vector<uint8_t> SampleFirmwareImage() {
  // The TI sample places its product information and calibration at the TI layout's addresses.
  return BuildFirmwareImage(SampleContents(kTiKind, "QBS-AR0234"));
}

std::vector<uint8_t> SampleNxpFirmwareImage() {
  // The NXP sample's control section opens with the NXP boot sectors.
  return BuildFirmwareImage(SampleContents(kNxpKind, "QBM-AR0821"));
}

}  // namespace ox::virt
