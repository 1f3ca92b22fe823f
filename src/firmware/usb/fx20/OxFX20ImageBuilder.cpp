// The FX20 image builder: file handling and messages around the combined
// image format and the Intel HEX reader of formats/.
#include <orvanesdk/OxFirmware.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "firmware/ImageFile.h"
#include "formats/Crc.h"
#include "formats/Fx20Image.h"
#include "formats/IntelHex.h"
#include "log/OxLogger.h"

namespace {

// A combined image of both parts at their largest, padded, with its CRC.
constexpr uint64_t kMaxImageSize =
    ox::formats::kFx20ImageHeaderSize + ox::formats::kFx20MaxFpgaSize +
    ox::formats::kFx20SectionAlignment + ox::formats::kFx20MaxFirmwareSize +
    ox::formats::kFx20SectionAlignment + ox::formats::kFx20ImageCrcSize;

// What a loader reads: its limit, its messages and its results.
struct FileKind {
  // Label placed at the start of the too-large message, for example "FPGA bitstream too large: 300
  // bytes (max: 200)".
  const char* name;         // "<name> too large: ..."
  const char* openFailure;  // followed by the path
  // Largest accepted file size in bytes; ReadFile compares the size the filesystem reports against
  // it before reading anything.
  uint64_t maxSize;
  // Results returned when the file cannot be opened, when its size or its contents cannot be read
  // completely, and when it exceeds maxSize.
  OxFX20BuildResult notFound;
  OxFX20BuildResult readError;
  OxFX20BuildResult tooLarge;
};

// Raw bitstream limits: open, read and size failures each map to their own FPGA result.
constexpr FileKind kFpgaFile{"FPGA bitstream",
                             "Failed to open file: ",
                             ox::formats::kFx20MaxFpgaSize,
                             OxFX20BuildResult::FpgaFileNotFound,
                             OxFX20BuildResult::FpgaFileReadError,
                             OxFX20BuildResult::FpgaFileTooLarge};
// Raw firmware binaries share their FX20 results with HEX input, so a caller cannot tell the two
// apart by the result alone.
constexpr FileKind kFirmwareFile{"FX20 firmware",
                                 "Failed to open file: ",
                                 ox::formats::kFx20MaxFirmwareSize,
                                 OxFX20BuildResult::Fx20FileNotFound,
                                 OxFX20BuildResult::Fx20FileReadError,
                                 OxFX20BuildResult::Fx20FileTooLarge};
// HEX text is about 2.8 times the bytes it holds; gaps and comments aside,
// far less than this.
constexpr FileKind kHexFile{"HEX file",
                            "Failed to open HEX file: ",
                            ox::firmware::kMaxImageFileSize,
                            OxFX20BuildResult::Fx20FileNotFound,
                            OxFX20BuildResult::Fx20FileReadError,
                            OxFX20BuildResult::Fx20FileTooLarge};
// A file above kMaxImageSize cannot be a valid combined image, so its too-large case reports
// ImageFileInvalid rather than a size result of its own.
constexpr FileKind kImageFile{"Image file",
                              "Failed to open file: ",
                              kMaxImageSize,
                              OxFX20BuildResult::ImageFileNotFound,
                              OxFX20BuildResult::ImageFileReadError,
                              OxFX20BuildResult::ImageFileInvalid};

// Result and text of one ReadFile call; message stays empty on Success.
struct FileOutcome {
  OxFX20BuildResult result;
  std::string message;  // of a failure
};

// Reads a whole file of `kind`; one larger than its limit is not read, only
// its size told.
FileOutcome ReadFile(const std::string& path, const FileKind& kind, std::vector<uint8_t>& data) {
  // Opening first separates a path that cannot be opened (notFound) from later failures on a file
  // that did open.
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return {kind.notFound, kind.openFailure + path};
  const FileOutcome readError{kind.readError, "Failed to read file: " + path};
  std::error_code error;
  // The size comes from the filesystem rather than from reading, so an oversized file is rejected
  // without being read; the error_code overload reports failure instead of throwing.
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error) return readError;  // a folder, a pipe, a device
  if (size > kind.maxSize) {
    return {kind.tooLarge,
            fmt::format("{} too large: {} bytes (max: {})", kind.name, size, kind.maxSize)};
  }
  // Allocation happens only after the size check, so it is bounded by kind.maxSize.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read, or a byte still available after size bytes, means the file changed between the
  // size query and the read; both count as a read error and data is left untouched.
  if (static_cast<uint64_t>(file.gcount()) != size || file.peek() != EOF) return readError;
  // data is replaced only on success, so a caller keeps its previous contents on any failure.
  data = std::move(bytes);
  return {OxFX20BuildResult::Success, {}};
}

std::string Lowercase(std::string text) {
  // Each char is cast to unsigned char before tolower, so bytes above 0x7F never reach it as
  // negative values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool ExtensionIsOneOf(const std::string& path, std::initializer_list<const char*> extensions) {
  // The extension is everything from the last dot, dot included; "FW.HEX" becomes ".hex" after
  // lowercasing and matches, while a path with no dot matches nothing.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = Lowercase(path.substr(dot));
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const char* known) { return extension == known; });
}

// Eight upper-case hex digits with leading zeros, for example 0x1A2B gives "00001A2B"; callers add
// the "0x" themselves.
std::string Hex32(uint32_t value) {
  return fmt::format("{:08X}", value);
}

// Today's local date as the image header stores it.
std::string BuildDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // "YYYY-MM-DD" needs 10 characters plus the terminator, which fits in 16 bytes; strftime returns
  // 0 when the text would not fit.
  char text[16];
  // A failed clock read, local-time conversion or format gives the fixed fallback date instead of
  // failing the build.
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local) ||
      std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) {
    return "0000-00-00";
  }
  return text;
}

OxFX20SectionInfo SectionInfo(const ox::formats::Fx20Section& section) {
  OxFX20SectionInfo info;
  info.present = section.present;
  info.offset = section.offset;
  info.length = section.length;
  info.headerRead = section.headerRead;
  info.magic = section.magic;
  info.dataSize = section.dataSize;
  info.dataCrc = section.dataCrc;
  info.startAddress = section.startAddress;
  info.transferSize = section.transferSize;
  info.name = section.name;
  info.dataRead = section.dataRead;
  info.computedCrc = section.computedCrc;
  // A section whose data was not read never counts as matching, even when the stored and computed
  // CRCs are equal.
  info.crcMatches = section.dataRead && section.computedCrc == section.dataCrc;
  return info;
}

// Keeps one part, or none when it is not `present`.
void StorePart(bool present, ox::ByteSpan data, std::vector<uint8_t>& into, uint32_t& size,
               uint32_t& crc, bool& loaded) {
  // loaded follows present and the bytes are copied either way; only the CRC depends on it, being
  // 0 for an absent part.
  loaded = present;
  into.assign(data.begin(), data.end());
  size = static_cast<uint32_t>(into.size());
  // The CRC covers exactly the stored bytes, so the size and CRC logged and printed later describe
  // the same data.
  crc = present ? ox::formats::ComputeCrc(ox::formats::CrcKind::Fx20Image32, into) : 0;
}

// Writes `data` to `path`, truncating it.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, bool& created) {
  // Opening with trunc replaces any existing file; created tells the caller whether failure
  // happened at open or afterwards.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  created = file.is_open();
  if (!created) return false;
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Closing flushes buffered bytes, so the stream state checked next also reflects a failed flush,
  // not only the write call.
  file.close();
  return static_cast<bool>(file);
}

}  // namespace

OxFX20ImageBuilder::OxFX20ImageBuilder() = default;

void OxFX20ImageBuilder::setDeviceFamily(const std::string& family) {
  deviceFamily = family;
}

void OxFX20ImageBuilder::setValidationCallback(ValidationCallback callback) {
  validationCallback = std::move(callback);
}

// Logs message as an error, which stores it in lastError and passes it to the callback, then hands
// back result so a caller can return in one step.
OxFX20BuildResult OxFX20ImageBuilder::fail(OxFX20BuildResult result, const std::string& message) {
  log(message, true);
  return result;
}

void OxFX20ImageBuilder::log(const std::string& message, bool isError) {
  // The builder's user sees its messages through the callback; a device
  // flow that uses it reports the failure in its own words.
  OX_DEBUG("[OxFX20] {}", message);
  // The callback, when set, receives every message, informational or error.
  if (validationCallback) validationCallback(message, isError);
  // lastError keeps only the most recent error; informational messages leave it unchanged.
  if (isError) lastError = message;
}

bool OxFX20ImageBuilder::isHexFile(const std::string& path) {
  // Matching ignores case, so ".HEX" and ".Ihx" count as HEX files too.
  return ExtensionIsOneOf(path, {".hex", ".ihx", ".ihex"});
}

bool OxFX20ImageBuilder::isBinFile(const std::string& path) {
  // Same case-insensitive match as isHexFile, over the raw binary extensions.
  return ExtensionIsOneOf(path, {".bin", ".bit", ".img"});
}

uint32_t OxFX20ImageBuilder::calculatePaddingSize(uint32_t size) {
  // Delegates to the image format so this figure and the padding the image writer applies come
  // from the same rule.
  return ox::formats::Fx20PaddingSize(size);
}

OxFX20BuildResult OxFX20ImageBuilder::loadFpgaBitstream(const std::string& path) {
  // The path is recorded before reading, while the held bitstream, its size, CRC and hasFpga
  // change only after a successful read.
  fpgaPath = path;
  std::vector<uint8_t> data;
  const FileOutcome read = ReadFile(path, kFpgaFile, data);
  if (read.result != OxFX20BuildResult::Success) return fail(read.result, read.message);
  // A successfully read bitstream always counts as present, even when the file is empty.
  StorePart(true, data, fpgaData, fpgaSize, fpgaCrc, hasFpga);
  log(fmt::format("Loaded FPGA bitstream: {} bytes, CRC32: 0x{}", fpgaSize, Hex32(fpgaCrc)), false);
  return OxFX20BuildResult::Success;
}

OxFX20BuildResult OxFX20ImageBuilder::loadFx20Firmware(const std::string& path) {
  fx20Path = path;
  std::vector<uint8_t> data;
  // The choice rests only on the extension: a HEX-named file is parsed as text, anything else is
  // taken as raw bytes up to the firmware limit.
  if (isHexFile(path)) {
    const OxFX20BuildResult parsed = parseIntelHex(path, data);
    // parseIntelHex has already logged its failure, so the result is passed straight through.
    if (parsed != OxFX20BuildResult::Success) return parsed;
  } else {
    const FileOutcome read = ReadFile(path, kFirmwareFile, data);
    if (read.result != OxFX20BuildResult::Success) return fail(read.result, read.message);
  }
  StorePart(true, data, fx20Data, fx20Size, fx20Crc, hasFx20);
  log(fmt::format("Loaded FX20 firmware: {} bytes, CRC32: 0x{}", fx20Size, Hex32(fx20Crc)), false);
  return OxFX20BuildResult::Success;
}

OxFX20BuildResult OxFX20ImageBuilder::parseIntelHex(const std::string& path,
                                                    std::vector<uint8_t>& data) {
  std::vector<uint8_t> text;
  // The text is read with the HEX file's own limits, so an oversized text file reports
  // Fx20FileTooLarge before any parsing starts.
  const FileOutcome read = ReadFile(path, kHexFile, text);
  if (read.result != OxFX20BuildResult::Success) return fail(read.result, read.message);
  const std::string_view hex(reinterpret_cast<const char*>(text.data()), text.size());
  // Limits the address span the records may cover to the largest firmware an image can hold.
  constexpr size_t kMaxSpan = ox::formats::kFx20MaxFirmwareSize;
  const ox::formats::IntelHexResult result = ox::formats::ParseIntelHex(hex, kMaxSpan, data);
  if (result.fault != ox::formats::IntelHexFault::None) {
    // Only an address span beyond kMaxSpan counts as too large; every other fault is a parse
    // error, and both carry the parser's own description.
    return fail(result.fault == ox::formats::IntelHexFault::RangeTooLarge
                    ? OxFX20BuildResult::Fx20FileTooLarge
                    : OxFX20BuildResult::Fx20HexParseError,
                ox::formats::IntelHexFaultText(result, kMaxSpan));
  }
  log(fmt::format("Parsed HEX file: {} bytes, address range 0x{:X} - 0x{:X}", data.size(),
                  result.lowest, result.highest),
      false);
  return OxFX20BuildResult::Success;
}

OxFX20BuildResult OxFX20ImageBuilder::loadCombinedImage(const std::string& path) {
  std::vector<uint8_t> bytes;
  const FileOutcome read = ReadFile(path, kImageFile, bytes);
  if (read.result != OxFX20BuildResult::Success) return fail(read.result, read.message);
  ox::formats::Fx20Image image;
  // The whole image is checked here, its CRCs included, before any held part is touched.
  const ox::formats::Fx20ImageFault fault = ox::formats::ReadFx20Image(bytes, image);
  if (fault.kind != ox::formats::Fx20ImageFaultKind::None) {
    // CRC faults get their own result so a caller can tell a damaged image from one with a wrong
    // layout.
    return fail(ox::formats::IsCrcFault(fault) ? OxFX20BuildResult::ImageCrcMismatch
                                               : OxFX20BuildResult::ImageFileInvalid,
                ox::formats::Fx20ImageFaultText(fault));
  }
  // Both parts are replaced together: a section absent from the image clears hasFpga or hasFx20
  // and sets its CRC to 0, so nothing from an earlier load survives beside the new image.
  StorePart(image.fpga.present, image.fpga.data, fpgaData, fpgaSize, fpgaCrc, hasFpga);
  StorePart(image.firmware.present, image.firmware.data, fx20Data, fx20Size, fx20Crc, hasFx20);
  log("Loaded combined image successfully", false);
  return OxFX20BuildResult::Success;
}

// Reports problems only through info and the result; it never calls log, so neither the callback
// nor lastError see them.
OxFX20BuildResult OxFX20ImageBuilder::describeCombinedImage(const std::string& path,
                                                            OxFX20ImageInfo& info) {
  // Resetting first means every field not reached below reads as a default rather than data from
  // an earlier call.
  info = OxFX20ImageInfo{};
  std::vector<uint8_t> bytes;
  const FileOutcome read = ReadFile(path, kImageFile, bytes);
  // A read failure leaves its message in problem and returns before any parsing.
  info.problem = read.message;
  if (read.result != OxFX20BuildResult::Success) return read.result;
  ox::formats::Fx20Image image;
  const ox::formats::Fx20ImageFault fault = ox::formats::ReadFx20Image(bytes, image);
  info.fileSize = static_cast<uint32_t>(bytes.size());
  info.magic = image.magic;
  // problem receives the parser's text for any fault, including faults this method still reports
  // as Success.
  info.problem = ox::formats::Fx20ImageFaultText(fault);
  // Only a file too small for a header or with the wrong magic stops here; other faults, CRC
  // mismatches included, still fill every field and return Success so the caller can show what
  // went wrong.
  if (fault.kind == ox::formats::Fx20ImageFaultKind::TooSmall ||
      fault.kind == ox::formats::Fx20ImageFaultKind::BadMagic) {
    return OxFX20BuildResult::ImageFileInvalid;
  }
  info.version = image.version;
  info.contents = image.contents;
  info.totalSize = image.totalSize;
  info.headerCrc = image.headerCrc;
  info.computedHeaderCrc = image.computedHeaderCrc;
  // The match flags are computed here by comparing stored and computed values, independent of
  // which fault the parser reported.
  info.headerCrcMatches = image.headerCrc == image.computedHeaderCrc;
  info.deviceFamily = image.deviceFamily;
  info.buildDate = image.buildDate;
  info.imageCrc = image.imageCrc;
  info.computedImageCrc = image.computedImageCrc;
  info.imageCrcMatches = image.imageCrc == image.computedImageCrc;
  info.fpga = SectionInfo(image.fpga);
  info.fx20 = SectionInfo(image.firmware);
  return OxFX20BuildResult::Success;
}

OxFX20BuildResult OxFX20ImageBuilder::buildCombinedImage(std::vector<uint8_t>& image) {
  // With neither part loaded the failure is logged and image is left untouched.
  if (!hasFpga && !hasFx20)
    return fail(OxFX20BuildResult::ImageFileInvalid, "No firmware data to build");
  ox::formats::Fx20ImageContent content;
  // Only loaded parts are handed to the writer; a part not loaded is passed as a null pointer.
  content.fpga = hasFpga ? &fpgaData : nullptr;
  content.firmware = hasFx20 ? &fx20Data : nullptr;
  content.deviceFamily = deviceFamily;
  // The date is taken at build time, so the same inputs built on different days give different
  // header contents.
  content.buildDate = BuildDate();
  image = ox::formats::WriteFx20Image(content);
  // imageSize stays 0 until a build succeeds; printBuildInfo checks it before printing the output
  // section.
  imageSize = static_cast<uint32_t>(image.size());
  return OxFX20BuildResult::Success;
}

OxFX20BuildResult OxFX20ImageBuilder::buildCombinedImage(const std::string& path) {
  std::vector<uint8_t> image;
  // The empty case goes through the in-memory overload to get the same message and result, without
  // recording outputPath.
  if (!hasFpga && !hasFx20) return buildCombinedImage(image);
  outputPath = path;
  // At least one part is loaded at this point, so this call succeeds and its result is not
  // checked.
  buildCombinedImage(image);
  bool created = false;
  // created picks the message: open failures read "create", write or flush failures read "write".
  if (!WriteWholeFile(path, image, created)) {
    log((created ? "Failed to write output file: " : "Failed to create output file: ") + path,
        true);
    return OxFX20BuildResult::OutputWriteError;
  }
  log(fmt::format("Created combined image: {} ({} bytes)", path, image.size()), false);
  return OxFX20BuildResult::Success;
}

OxFX20BuildResult OxFX20ImageBuilder::writeFailure(const std::string& path, bool created) {
  // Builds the same create-or-write message as the build and extract paths and logs it through
  // fail.
  return fail(
      OxFX20BuildResult::OutputWriteError,
      (created ? "Failed to write output file: " : "Failed to create output file: ") + path);
}

bool OxFX20ImageBuilder::validateFpgaBitstream() const {
  // Only loading and a length of at least 16 bytes are checked; the content is not examined.
  return hasFpga && fpgaData.size() >= 16;
}

bool OxFX20ImageBuilder::validateFx20Firmware() const {
  // Only loading and a length of at least 512 bytes are checked; the content is not examined.
  return hasFx20 && fx20Data.size() >= 512;
}

bool OxFX20ImageBuilder::validateAll() const {
  // Parts not loaded are skipped, so with nothing loaded this returns true.
  return (!hasFpga || validateFpgaBitstream()) && (!hasFx20 || validateFx20Firmware());
}

OxFX20BuildResult OxFX20ImageBuilder::extractPart(bool loaded, const std::vector<uint8_t>& data,
                                                  const std::string& path,
                                                  OxFX20BuildResult nothingLoaded,
                                                  const std::string& label,
                                                  const std::string& noun) {
  // Extracting a part that is not loaded fails with the per-part result the caller chose, without
  // creating a file.
  if (!loaded) {
    log("No " + label + " data to extract", true);
    return nothingLoaded;
  }
  bool created = false;
  // Writes exactly the held bytes, with no header or padding, replacing any file at path.
  if (!WriteWholeFile(path, data, created)) {
    log((created ? "Failed to write output file: " : "Failed to create output file: ") + path,
        true);
    return OxFX20BuildResult::OutputWriteError;
  }
  log("Extracted " + noun + " to: " + path, false);
  return OxFX20BuildResult::Success;
}

OxFX20BuildResult OxFX20ImageBuilder::extractFpgaBitstream(const std::string& path) {
  return extractPart(hasFpga, fpgaData, path, OxFX20BuildResult::FpgaFileInvalid, "FPGA",
                     "FPGA bitstream");
}

OxFX20BuildResult OxFX20ImageBuilder::extractFx20Firmware(const std::string& path) {
  return extractPart(hasFx20, fx20Data, path, OxFX20BuildResult::Fx20FileInvalid, "FX20",
                     "FX20 firmware");
}

void OxFX20ImageBuilder::printBuildInfo() const {
  const std::string rule(40, '=');
  std::printf("%s\n         Build Information              \n%s\n", rule.c_str(), rule.c_str());
  std::printf("Device Family:     %s\n", deviceFamily.c_str());
  // Prints one part; a null startAddress leaves out the start-address line.
  const auto part = [](const char* title, const std::string& path, uint32_t size, uint32_t crc,
                       const char* startAddress, unsigned transferSize) {
    std::printf("%s\n  File:            %s\n  Size:            %u bytes\n", title, path.c_str(),
                size);
    std::printf("  CRC32:           0x%s\n", Hex32(crc).c_str());
    if (startAddress) std::printf("  Start Address:   0x%s\n", startAddress);
    std::printf("  Transfer Size:   %u\n", transferSize);
  };
  // The FPGA part has no start address line, and its transfer size is the literal 2048.
  if (hasFpga) part("FPGA Bitstream:", fpgaPath, fpgaSize, fpgaCrc, nullptr, 2048);
  // The start address text and the transfer size of 512 are fixed literals, not read from the
  // loaded data.
  if (hasFx20) part("FX20 Firmware:", fx20Path, fx20Size, fx20Crc, "8000", 512);
  // The output section appears only after buildCombinedImage has succeeded on this builder.
  if (imageSize != 0) {
    std::printf("Output Image:\n  File:            %s\n  Total Size:      %u bytes\n",
                outputPath.c_str(), imageSize);
  }
  std::printf("%s\n", rule.c_str());
}

std::string OxFX20ImageBuilder::buildResultToString(OxFX20BuildResult result) {
  switch (result) {
    case OxFX20BuildResult::Success: return "Success";
    case OxFX20BuildResult::FpgaFileNotFound: return "FPGA file not found";
    case OxFX20BuildResult::FpgaFileReadError: return "FPGA file read error";
    case OxFX20BuildResult::FpgaFileTooLarge: return "FPGA file exceeds maximum size";
    case OxFX20BuildResult::FpgaFileInvalid: return "FPGA file format invalid";
    case OxFX20BuildResult::Fx20FileNotFound: return "FX20 file not found";
    case OxFX20BuildResult::Fx20FileReadError: return "FX20 file read error";
    case OxFX20BuildResult::Fx20FileTooLarge: return "FX20 file exceeds maximum size";
    case OxFX20BuildResult::Fx20FileInvalid: return "FX20 file format invalid";
    case OxFX20BuildResult::Fx20HexParseError: return "FX20 HEX file parse error";
    case OxFX20BuildResult::OutputWriteError: return "Output file write error";
    case OxFX20BuildResult::ImageFileNotFound: return "Image file not found";
    case OxFX20BuildResult::ImageFileReadError: return "Image file read error";
    case OxFX20BuildResult::ImageFileInvalid: return "Image file format invalid";
    case OxFX20BuildResult::ImageCrcMismatch: return "Image CRC mismatch";
    case OxFX20BuildResult::MemoryError: return "Memory allocation error";
  }
  // Reached only by values outside the enumerators listed in the switch.
  return "Unknown error";
}
