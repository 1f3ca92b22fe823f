// FX3 image downloads: to RAM through the ROM bootloader, and to the I2C
// EEPROM or SPI flash through the flash programmer. Every image is read and
// its layout walked before anything is sent, so an image whose sections
// run past its end reaches no device.
#include <orvanesdk/OxCyusb.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/Fx3Image.h"
#include "platform/Platform.h"

namespace {

using Progress = std::function<void(int)>;

// Timeout in milliseconds for every control transfer in this file.
constexpr unsigned kTimeoutMs = 5000;
// Largest payload of one control transfer. Each write and read is split into pieces of this size.
constexpr size_t kPiece = 2048;
constexpr uint16_t kVendorCypress = 0x04B4;
// How many times the device table is reopened, one second apart, while looking for the flash
// programmer.
constexpr int kProgrammerRounds = 5;

void Report(const Progress& progress, int percentage) {
  if (progress) progress(percentage);
}

void WaitOneSecond() {
  ox::platform::Current().SleepFor(std::chrono::seconds(1));
}

// The image in a zeroed buffer of the largest size, its length and EEPROM
// size; false (with the reader's message printed) when it cannot be read.
bool ReadImage(const char* path, std::vector<uint8_t>& buffer, int& size, int* eepromSize) {
  // The buffer is zeroed at full size. The padded I2C and SPI writes read past the image length,
  // and those bytes are then zeros.
  buffer.assign(ox::formats::kFx3MaxImageSize, 0);
  return read_firmware_image(path, buffer.data(), eepromSize, &size) == 0;
}

// Whether every section and the terminator lie inside the image.
bool LayoutFits(const std::vector<uint8_t>& buffer, int size) {
  ox::formats::Fx3Layout layout;
  if (ox::formats::ReadFx3Layout({buffer.data(), size_t(size)}, layout)) return true;
  std::fprintf(stderr, "Error: Image sections run past the end of the file\n");
  return false;
}

bool IsProgrammer(cyusb_handle* handle) {
  unsigned char answer[8] = {};
  // Vendor request 0xB0 reads 8 bytes. Only an answer of exactly 8 bytes whose first 7 characters
  // match "FX3PROG", ignoring case, counts as the programmer.
  const int read = cyusb_control_read(handle, 0xB0, 0, 0, answer, sizeof answer, kTimeoutMs);
  return read == 8 && strncasecmp(reinterpret_cast<char*>(answer), "FX3PROG", 7) == 0;
}

std::string ProgrammerImagePath() {
  const std::string name = "fx3_images/cyfxflashprog.img";
  const char* root = std::getenv("CYUSB_ROOT");
  // With CYUSB_ROOT set, the image is looked up under it. Otherwise the path is relative to the
  // working directory.
  return root ? std::string(root) + "/" + name : name;
}

// Writes `length` bytes in pieces of at most 2048 with `request`, wIndex
// given by `indexOf(offset)`; false at the first piece not fully taken.
template <typename IndexOf>
bool WritePieces(cyusb_handle* handle, uint8_t request, uint16_t value, const uint8_t* data,
                 size_t length, IndexOf indexOf, const std::function<void(size_t)>& written = {}) {
  for (size_t offset = 0; offset < length; offset += kPiece) {
    // The last piece carries the remainder: 5000 bytes go out as 2048, 2048 and 904.
    const auto piece = static_cast<uint16_t>(std::min(kPiece, length - offset));
    // The transfer must report exactly the piece length. A short count counts as a failure.
    if (cyusb_control_write(handle, request, value, indexOf(offset),
                            const_cast<uint8_t*>(data + offset), piece, kTimeoutMs) != piece) {
      return false;
    }
    // The callback receives the running total of bytes written, not the size of the piece.
    if (written) written(offset + piece);
  }
  return true;
}

// One EEPROM device select: written, then read back.
int WriteEepromPart(cyusb_handle* handle, const uint8_t* data, size_t length, int select) {
  // For EEPROM writes the select goes in wValue and the byte offset within the part goes in
  // wIndex. fx3_i2c_read_verify reads back with the same layout.
  const auto offsetIndex = [](size_t offset) { return static_cast<uint16_t>(offset); };
  if (!WritePieces(handle, 0xBA, static_cast<uint16_t>(select), data, length, offsetIndex)) {
    std::fprintf(stderr, "Error: I2C write failed\n");
    std::fprintf(stderr, "Error: Write to I2C EEPROM failed\n");
    return -4;
  }
  if (fx3_i2c_read_verify(handle, const_cast<uint8_t*>(data), select, static_cast<int>(length)) !=
      0) {
    std::fprintf(stderr, "Error: Read-verify from I2C EEPROM failed\n");
    return -3;
  }
  return 0;
}

int EraseSector(cyusb_handle* handle, int sector) {
  // Request 0xC4 with wValue 1 and the sector in wIndex starts the erase. It must transfer no
  // data.
  if (cyusb_control_write(handle, 0xC4, 1, static_cast<uint16_t>(sector), nullptr, 0, kTimeoutMs) !=
      0) {
    std::fprintf(stderr, "Error: SPI sector erase failed\n");
    return -1;
  }
  // Status is read up to 10 times, one second apart. A status byte of 0 means the erase finished,
  // so a sector gets about ten seconds.
  for (int poll = 0; poll < 10; ++poll) {
    unsigned char status = 0;
    if (cyusb_control_read(handle, 0xC4, 0, 0, &status, 1, kTimeoutMs) != 1) {
      std::fprintf(stderr, "Error: SPI status read failed\n");
      return -1;
    }
    if (status == 0) return 0;
    WaitOneSecond();
  }
  std::fprintf(stderr, "Error: Timed out on SPI status read\n");
  return -1;
}

// What both flash downloads do first: make `handle` the flash programmer
// (-1) and read the image whole (`badImage`); 0 when both went well.
int PrepareFlashDownload(cyusb_handle*& handle, const char* path, std::vector<uint8_t>& buffer,
                         int& size, int* eepromSize, int badImage) {
  // The handle is passed by reference and may be replaced by the programmer's handle. The download
  // that follows then writes to that new handle.
  if (get_fx3_prog_handle(&handle) != 0) {
    std::fprintf(stderr, "Error: FX3 flash programmer not found\n");
    return -1;
  }
  // A read failure and a layout that does not fit both return badImage. This lets the I2C and SPI
  // callers report their own codes, -2 and -3.
  if (!ReadImage(path, buffer, size, eepromSize) || !LayoutFits(buffer, size)) {
    std::fprintf(stderr, "Error: File %s does not contain valid FX3 firmware image\n", path);
    return badImage;
  }
  return 0;
}

}  // namespace

int read_firmware_image(const char* path, unsigned char* buffer, int* eepromSize, int* size) {
  std::error_code error;
  // The error_code overload reports a missing or unreadable file through `error` instead of
  // throwing.
  const auto fileSize = std::filesystem::file_size(path, error);
  if (error) {
    std::fprintf(stderr, "Error: Failed to stat file %s\n", path);
    return -1;
  }
  // The size is checked before reading, so a too-large file is never loaded.
  if (fileSize > ox::formats::kFx3MaxImageSize) {
    std::fprintf(stderr, "Error: File size exceeds maximum firmware image size\n");
    return -2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "Error: File not found\n");
    return -3;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  uint32_t eeprom = 0;
  switch (ox::formats::ReadFx3Header(bytes, eeprom)) {
    case ox::formats::Fx3HeaderFault::NoSignature:
      std::fprintf(stderr, "Error: Image does not have 'CY' at start.\n");
      return -4;
    case ox::formats::Fx3HeaderFault::NotExecutable:
      std::fprintf(stderr, "Error: Image does not contain executable code\n");
      return -5;
    case ox::formats::Fx3HeaderFault::NotChecksummed:
      // For this fault the EEPROM size is still handed back when the header gave a nonzero one,
      // even though the call fails.
      if (eepromSize && eeprom) *eepromSize = static_cast<int>(eeprom);
      std::fprintf(stderr, "Error: Not a normal FW binary with checksum\n");
      return -6;
    case ox::formats::Fx3HeaderFault::None: break;
  }
  if (eepromSize) *eepromSize = static_cast<int>(eeprom);
  // The file may have grown since its size was taken; the buffer holds the
  // largest image only.
  const size_t kept = std::min(bytes.size(), ox::formats::kFx3MaxImageSize);
  // The caller's buffer must hold kFx3MaxImageSize bytes, since at most that many are copied.
  std::copy_n(bytes.begin(), kept, buffer);
  *size = static_cast<int>(kept);
  return 0;
}

int fx3_usbboot_download(cyusb_handle* handle, const char* path,
                         std::function<void(int)> progress) {
  std::vector<uint8_t> buffer;
  int size = 0;
  if (!ReadImage(path, buffer, size, nullptr) || !LayoutFits(buffer, size)) {
    std::fprintf(stderr, "Error: Failed to read firmware file %s\n", path);
    return -2;
  }
  ox::formats::Fx3Layout layout;
  // Parsed again only to get the sections. LayoutFits already succeeded on the same bytes.
  ox::formats::ReadFx3Layout({buffer.data(), size_t(size)}, layout);
  uint64_t done = 0;
  for (const ox::formats::Fx3Section& section : layout.sections) {
    for (size_t offset = 0; offset < section.data.size(); offset += kPiece) {
      const auto piece = static_cast<uint16_t>(std::min(kPiece, section.data.size() - offset));
      // The 32-bit RAM address is split across the setup fields: 0x40003000 goes out with wValue
      // 0x3000 and wIndex 0x4000.
      const auto address = static_cast<uint32_t>(section.address + offset);
      if (cyusb_control_write(
              handle, 0xA0, static_cast<uint16_t>(address), static_cast<uint16_t>(address >> 16),
              const_cast<uint8_t*>(section.data.data() + offset), piece, kTimeoutMs) != piece) {
        std::fprintf(stderr, "Error: Vendor write to FX3 RAM failed\n");
        std::fprintf(stderr, "Error: Failed to download data to FX3 RAM\n");
        return -3;
      }
    }
    // Each section counts 8 bytes besides its data, measured against size - 4. For example, size
    // 1004 and done 500 give 500 * 99 / 1000 = 49. Values are capped at 98 so that 100 is reported
    // only after the jump.
    done += section.data.size() + 8;
    if (progress) {
      const auto percentage = static_cast<int>(done * 99 / uint64_t(size - 4));
      if (percentage <= 98) progress(percentage);
    }
  }
  // The checksum is compared only after every section is written. A mismatch leaves the data in
  // RAM but sends no jump request.
  if (layout.computedChecksum != layout.storedChecksum) {
    std::fprintf(stderr, "Error: Checksum error in firmware binary\n");
    return -4;
  }
  // A zero-length 0xA0 write to the entry address. Its failure is only printed, and the download
  // still returns 0.
  const int jumped =
      cyusb_control_write(handle, 0xA0, static_cast<uint16_t>(layout.entry),
                          static_cast<uint16_t>(layout.entry >> 16), nullptr, 0, kTimeoutMs);
  if (jumped != 0) std::printf("Info: Ignored error in control transfer: %d\n", jumped);
  Report(progress, 100);
  return 0;
}

int get_fx3_prog_handle(cyusb_handle** handle) {
  // If *handle already answers as the programmer, nothing is downloaded and the handle is kept.
  if (IsProgrammer(*handle)) {
    std::printf("Info: Found FX3 flash programmer\n");
    return 0;
  }
  std::printf("Info: Current device is not the FX3 flash programmer\n");
  std::printf("Info: Trying to download flash programmer to RAM\n");
  const std::string image = ProgrammerImagePath();
  std::error_code error;
  if (!std::filesystem::exists(image, error)) {
    std::fprintf(stderr, "Error: Failed to find cyfxflashprog.img file\n");
    return -1;
  }
  // The programmer image goes to RAM through the same RAM download, with no progress callback.
  if (fx3_usbboot_download(*handle, image.c_str(), {}) != 0) {
    std::fprintf(stderr, "Error: Failed to download flash prog utility\n");
    return -1;
  }
  // From here the table is closed and reopened each round so newly listed devices are seen. The
  // old *handle is not used again.
  cyusb_close();
  for (int round = 0; round < kProgrammerRounds; ++round) {
    WaitOneSecond();
    const int count = cyusb_open();
    for (int i = 0; i < count; ++i) {
      cyusb_handle* candidate = cyusb_gethandle(i);
      // Only the first device with the Cypress vendor ID in each round is asked. The break below
      // ends the round after one non-programmer answer.
      if (cyusb_getvendor(candidate) != kVendorCypress) continue;
      if (IsProgrammer(candidate)) {
        std::printf("Info: Found FX3 flash programmer\n");
        std::printf("Info: Got handle to FX3 flash programmer\n");
        *handle = candidate;
        return 0;
      }
      std::printf("Info: Current device is not the FX3 flash programmer\n");
      break;
    }
    cyusb_close();
  }
  std::fprintf(stderr, "Error: Failed to get handle to flash programmer\n");
  return -2;
}

int fx3_i2c_read_verify(cyusb_handle* handle, unsigned char* expected, int select, int length) {
  // A single piece-sized buffer is reused for every read.
  std::vector<unsigned char> read(kPiece);
  for (int offset = 0; offset < length; offset += int(kPiece)) {
    const auto piece = static_cast<uint16_t>(std::min(int(kPiece), length - offset));
    if (cyusb_control_read(handle, 0xBB, static_cast<uint16_t>(select),
                           static_cast<uint16_t>(offset), read.data(), piece,
                           kTimeoutMs) != piece) {
      std::fprintf(stderr, "Error: I2C read failed\n");
      return -1;
    }
    if (std::memcmp(read.data(), expected + offset, piece) != 0) {
      std::fprintf(stderr, "Error: Failed to read expected data from I2C EEPROM\n");
      return -2;
    }
  }
  return 0;
}

int fx3_i2cboot_download(cyusb_handle* handle, const char* path,
                         std::function<void(int)> progress) {
  std::vector<uint8_t> buffer;
  int size = 0;
  int eepromSize = 0;
  if (const int failed = PrepareFlashDownload(handle, path, buffer, size, &eepromSize, -2))
    return failed;
  std::printf("Info: Writing firmware image to I2C EEPROM\n");
  Report(progress, 0);
  // Rounds the length up to a multiple of 64: a 1000-byte image writes 1024 bytes, the last 24
  // being zeros.
  const size_t padded = (size_t(size) + 63) / 64 * 64;
  constexpr size_t kHalf = 0x10000;
  size_t offset = 0;
  // Each select covers eepromSize bytes. With eepromSize 0x20000 and 0x30000 to write, select 0
  // takes 0x10000 bytes, select 4 takes the next 0x10000, and select 1 takes the final 0x10000.
  for (int select = 0; offset < padded; ++select) {
    const size_t part = std::min(padded - offset, size_t(eepromSize));
    // A 128 KiB part answers its upper half at select + 4.
    const size_t lower = std::min(part, kHalf);
    int result = WriteEepromPart(handle, buffer.data() + offset, lower, select);
    if (result == 0 && part > kHalf)
      result = WriteEepromPart(handle, buffer.data() + offset + kHalf, part - kHalf, select + 4);
    if (result != 0) return result;
    offset += part;
    if (progress) {
      // Measured against the unpadded size, so padding can push the value past 99. The cap at 98
      // keeps 100 for the end.
      const auto percentage = static_cast<int>(offset * 99 / size_t(size));
      if (percentage <= 98) progress(percentage);
    }
  }
  std::printf("Info: I2C programming completed\n");
  Report(progress, 100);
  return 0;
}

int fx3_spiboot_download(cyusb_handle* handle, const char* path,
                         std::function<void(int)> progress) {
  std::vector<uint8_t> buffer;
  int size = 0;
  if (const int failed = PrepareFlashDownload(handle, path, buffer, size, nullptr, -3))
    return failed;
  // Pages are 256 bytes and sectors 64 KiB. For example, 70000 bytes pad to 70144, so 2 sectors
  // are erased.
  const size_t padded = (size_t(size) + 255) / 256 * 256;
  const int sectors = static_cast<int>((padded + 0xFFFF) / 0x10000);
  for (int sector = 0; sector < sectors; ++sector) {
    if (EraseSector(handle, sector) != 0) {
      std::fprintf(stderr, "Error: Failed to erase SPI flash\n");
      return -4;
    }
    std::printf("Info: Erased sector %d of SPI flash\n", sector);
    // Erasing fills the 0 to 29 percent range of progress.
    Report(progress, sector * 30 / sectors);
  }
  // wIndex is the page number. Each 2048-byte piece spans 8 pages, so the piece at offset 4096
  // starts at page 16.
  const auto pageIndex = [](size_t offset) { return static_cast<uint16_t>(offset / 256); };
  const auto written = [&](size_t done) {
    // Writing fills 31 to 99 percent: with half of padded written, 31 + 34 gives 65.
    const auto percentage = static_cast<int>(31 + done * 68 / padded);
    if (progress && percentage <= 99) progress(percentage);
  };
  if (!WritePieces(handle, 0xC2, 0, buffer.data(), padded, pageIndex, written)) {
    std::fprintf(stderr, "Error: Write to SPI flash failed\n");
    std::fprintf(stderr, "Error: SPI write failed\n");
    return -1;
  }
  std::printf("Info: SPI flash programming completed\n");
  Report(progress, 100);
  return 0;
}
