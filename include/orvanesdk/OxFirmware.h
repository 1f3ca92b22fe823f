// Firmware of the cameras' USB bridges.
//
// FX20 cameras carry two programmable parts, the FX20 bridge and an FPGA.
// Their firmware comes as two files (an FPGA bitstream, and FX20 firmware as
// raw binary or Intel HEX) or as one combined image. OxFX20ImageBuilder
// loads either form, checks it, writes a combined image and takes one apart
// again; it needs no camera, so a tool on a PC can prepare and check images
// with it.
#pragma once

#include <orvanesdk/OxExport.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class OxFX20BuildResult : int32_t {
  Success = 0,
  FpgaFileNotFound = 1,
  FpgaFileReadError = 2,
  FpgaFileTooLarge = 3,
  FpgaFileInvalid = 4,
  Fx20FileNotFound = 5,
  Fx20FileReadError = 6,
  Fx20FileTooLarge = 7,
  Fx20FileInvalid = 8,
  Fx20HexParseError = 9,
  OutputWriteError = 10,
  ImageFileNotFound = 11,
  ImageFileReadError = 12,
  ImageFileInvalid = 13,
  ImageCrcMismatch = 14,
  MemoryError = 15,
};

/// One section of a combined image as stored, for showing an image.
struct OxFX20SectionInfo {
  bool present = false;     ///< its bit is set in the header's contents
  uint32_t offset = 0;      ///< from the main header
  uint32_t length = 0;      ///< section header and data, without padding
  bool headerRead = false;  ///< the section header lies inside the image
  uint32_t magic = 0;
  uint32_t dataSize = 0;
  uint32_t dataCrc = 0;  ///< as stored
  uint32_t startAddress = 0;
  uint16_t transferSize = 0;
  std::string name;
  bool dataRead = false;     ///< the data lies inside the section
  uint32_t computedCrc = 0;  ///< of the data as stored
  bool crcMatches = false;
};

/// A combined image as stored: every field, every CRC and whether it checks.
struct OxFX20ImageInfo {
  uint32_t fileSize = 0;
  uint32_t magic = 0;
  uint16_t version = 0;
  uint8_t contents = 0;  ///< bit 0 FPGA section, bit 1 FX20 section
  uint32_t totalSize = 0;
  uint32_t headerCrc = 0;
  uint32_t computedHeaderCrc = 0;
  bool headerCrcMatches = false;
  std::string deviceFamily;
  std::string buildDate;
  uint32_t imageCrc = 0;
  uint32_t computedImageCrc = 0;
  bool imageCrcMatches = false;
  OxFX20SectionInfo fpga;
  OxFX20SectionInfo fx20;
  /// Why loadCombinedImage would refuse the image; empty when it takes it.
  std::string problem;
};

class ORVANESDK_API OxFX20ImageBuilder {
 public:
  /// Receives every message, with true for an error.
  using ValidationCallback = std::function<void(const std::string&, bool)>;

  OxFX20ImageBuilder();

  /// Written into the next image's header; at most 15 characters are kept.
  void setDeviceFamily(const std::string& family);
  void setValidationCallback(ValidationCallback callback);

  /// A bitstream of at most 16 MiB, read raw.
  OxFX20BuildResult loadFpgaBitstream(const std::string& path);
  /// FX20 firmware of at most 512 KiB: Intel HEX for a name ending in .hex,
  /// .ihx or .ihex, raw binary otherwise.
  OxFX20BuildResult loadFx20Firmware(const std::string& path);
  /// Loads both parts from a combined image, after checking its layout and
  /// every CRC; a refused image changes nothing. A part that the image does
  /// not hold is no longer loaded afterwards.
  OxFX20BuildResult loadCombinedImage(const std::string& path);
  /// Writes the loaded parts as a combined image.
  OxFX20BuildResult buildCombinedImage(const std::string& path);
  /// The same image, in memory.
  OxFX20BuildResult buildCombinedImage(std::vector<uint8_t>& image);
  /// Reads an Intel HEX file into `data` (lowest to highest address, gaps
  /// 0xFF). Refuses bad checksums, unknown record types and data spanning
  /// more than 512 KiB.
  OxFX20BuildResult parseIntelHex(const std::string& path, std::vector<uint8_t>& data);

  /// A bitstream of at least 16 bytes is loaded.
  bool validateFpgaBitstream() const;
  /// Firmware of at least 512 bytes is loaded.
  bool validateFx20Firmware() const;
  /// Every loaded part passes its check (true when nothing is loaded).
  bool validateAll() const;

  OxFX20BuildResult extractFpgaBitstream(const std::string& path);
  OxFX20BuildResult extractFx20Firmware(const std::string& path);

  /// Prints the family, the loaded parts and the last image built.
  void printBuildInfo() const;

  /// Reads a combined image for showing it, damaged or not: ImageFileNotFound
  /// or ImageFileReadError when the file cannot be read, ImageFileInvalid
  /// when it is too small or not an image, Success otherwise (whether it
  /// checks is in `info`). Loads nothing.
  static OxFX20BuildResult describeCombinedImage(const std::string& path, OxFX20ImageInfo& info);

  static std::string buildResultToString(OxFX20BuildResult result);
  static bool isHexFile(const std::string& path);
  static bool isBinFile(const std::string& path);
  /// Bytes that pad `size` to the next multiple of 4096.
  static uint32_t calculatePaddingSize(uint32_t size);

  const std::string& getDeviceFamily() const { return deviceFamily; }
  const std::string& getLastError() const { return lastError; }
  bool hasFpgaData() const { return hasFpga; }
  bool hasFx20Data() const { return hasFx20; }
  const std::vector<uint8_t>& getFpgaData() const { return fpgaData; }
  const std::vector<uint8_t>& getFx20Data() const { return fx20Data; }
  uint32_t getFpgaSize() const { return fpgaSize; }
  uint32_t getFx20Size() const { return fx20Size; }
  uint32_t getFpgaCrc() const { return fpgaCrc; }
  uint32_t getFx20Crc() const { return fx20Crc; }
  /// Total size of the last image built.
  uint32_t getImageSize() const { return imageSize; }

 private:
  void log(const std::string& message, bool isError);
  // Logs `message` as an error and returns `result`.
  OxFX20BuildResult fail(OxFX20BuildResult result, const std::string& message);
  OxFX20BuildResult writeFailure(const std::string& path, bool created);
  OxFX20BuildResult extractPart(bool loaded, const std::vector<uint8_t>& data,
                                const std::string& path, OxFX20BuildResult nothingLoaded,
                                const std::string& label, const std::string& noun);

  std::string fpgaPath;
  std::string fx20Path;
  std::string outputPath;
  std::string deviceFamily = "FX3G2";
  uint32_t fpgaSize = 0;
  uint32_t fx20Size = 0;
  uint32_t imageSize = 0;
  uint32_t fpgaCrc = 0;
  uint32_t fx20Crc = 0;
  bool hasFpga = false;
  bool hasFx20 = false;
  std::vector<uint8_t> fpgaData;
  std::vector<uint8_t> fx20Data;
  std::string lastError;
  ValidationCallback validationCallback;
};

// ---------------------------------------------------------------------------
// Upgrading a camera's USB bridge. The camera must be in its USB boot mode
// first (OxGotoUSBProgramMode); the bridge then waits on the bus as its boot
// device. Progress arrives as whole percentages; an empty callback is
// skipped.

/// Where FX3 firmware goes.
enum OX_FX3_FW_TARGET : int32_t {
  OX_FX3_FW_TARGET_RAM = 1,  ///< FX3 RAM: the image runs at once
  OX_FX3_FW_TARGET_I2C = 2,  ///< the I2C EEPROM the FX3 boots from
  OX_FX3_FW_TARGET_SPI = 3,  ///< the SPI flash the FX3 boots from
};

using OxFirmwareProgress = std::function<void(int)>;

/// Downloads an FX3 image ("CY" file) to every FX3 boot device on the bus:
/// 0, or a negative code (-1 no file or target, -19 no device, -22 bad
/// target, or the download's own code).
ORVANESDK_API int OxUpgradeFX3FW(OX_FX3_FW_TARGET target, const std::string& path,
                                 OxFirmwareProgress progress);
/// Programs an FX20 boot device from a combined image: 0 or -1.
ORVANESDK_API int OxUpgradeFX20FW(const std::string& path, OxFirmwareProgress progress);
/// Chooses by the file's content: a combined image (magic "02XF") or an
/// Intel HEX file (":" first) goes to the FX20 path, whatever `target`
/// says; anything else to the FX3 path with `target`.
ORVANESDK_API int OxUpgradeUSBFirmware(OX_FX3_FW_TARGET target, const std::string& path,
                                       OxFirmwareProgress progress);
