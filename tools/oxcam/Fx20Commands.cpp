// fx20: FX20 combined images (an FPGA bitstream and FX20 firmware in one
// file): build one from its parts, show one with every CRC checked, take
// one apart again. No camera is needed.
#include <orvanesdk/OxFirmware.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Cli.h"
#include "ImageFile.h"
#include "Items.h"
#include "Output.h"
#include "Text.h"

namespace oxcam {
namespace {

// Shown in hexadecimal, a number in JSON.
Item HexItem(std::string label, std::string key, uint32_t value, int digits = 8) {
  // One value, two forms: the text is Hex with `digits` digits, and JSON gets the plain number as
  // long.
  return Item{std::move(label), std::move(key), Hex(value, digits), static_cast<long>(value), {}};
}

Item Number(std::string label, std::string key, uint32_t value) {
  return Item{
      std::move(label), std::move(key), std::to_string(value), static_cast<long>(value), {}};
}

// A text read from the image, with anything a terminal would act on
// replaced.
Item StoredText(std::string label, std::string key, std::string text) {
  // Every byte outside printable ASCII becomes '?', so control and escape bytes from the file
  // never reach the terminal or JSON.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return TextItem(std::move(label), std::move(key), text);
}

// "0x1234ABCD (checks)", or what it should have been; in JSON the stored
// and computed values and whether they agree.
Item CrcItem(std::string label, std::string key, uint32_t stored, uint32_t computed) {
  // The text shows the stored CRC and names the computed one only on a mismatch; JSON has no value
  // of its own, only the three children.
  const bool checks = stored == computed;
  const std::string text =
      Hex(stored, 8) + (checks ? " (checks)" : " (computed " + Hex(computed, 8) + ": mismatch)");
  return Item{std::move(label),
              std::move(key),
              text,
              nullptr,
              {JsonItem("stored", static_cast<long>(stored)),
               JsonItem("computed", static_cast<long>(computed)), JsonItem("checks", checks)}};
}

// A section as stored; null in JSON when the image has none.
Item SectionItem(const char* label, const char* key, const OxFX20SectionInfo& section) {
  // Starts with no text and no value; an absent section gets the text "absent" but stays null in
  // JSON, since its value is never set.
  Item item{label, key, std::nullopt, nullptr, {}};
  if (!section.present) {
    item.text = "absent";
    return item;
  }
  item.children = {Number("Offset", "offset", section.offset),
                   Number("Length", "length", section.length)};
  // Fields appear as far as the library got: offset and length whenever the section is present,
  // header fields only if headerRead, the data CRC only if dataRead.
  if (!section.headerRead) return item;
  item.children.push_back(StoredText("Name", "name", section.name));
  item.children.push_back(HexItem("Magic", "magic", section.magic));
  item.children.push_back(Number("Data size", "data_size", section.dataSize));
  item.children.push_back(HexItem("Start address", "start_address", section.startAddress));
  item.children.push_back(Number("Transfer size", "transfer_size", section.transferSize));
  if (section.dataRead) {
    item.children.push_back(CrcItem("Data CRC", "data_crc", section.dataCrc, section.computedCrc));
  }
  return item;
}

CommandError LibraryFailure(const OxFX20ImageBuilder& builder, OxFX20BuildResult result) {
  // Only the three not-found results map to kNotFound; every other result is kFailure, and the
  // message is the builder's last error.
  const bool missing = result == OxFX20BuildResult::FpgaFileNotFound ||
                       result == OxFX20BuildResult::Fx20FileNotFound ||
                       result == OxFX20BuildResult::ImageFileNotFound;
  return CommandError{missing ? kNotFound : kFailure, builder.getLastError()};
}

void WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string error = WriteBytes(path, bytes.data(), bytes.size());
  // WriteBytes returns an empty string on success; any other text becomes the command's failure.
  if (!error.empty()) throw CommandError{kFailure, error};
}

// Filled by CLI11 through the options bound in AddFx20Commands, then read by the callback.
struct BuildOptions {
  std::string fpga;
  std::string fx20;
  std::string output;
  std::string family;
};

void Build(const BuildOptions& options) {
  // Either part may be left out, but a request with neither is refused before a builder is made.
  if (options.fpga.empty() && options.fx20.empty()) {
    throw CommandError{kUsage, "fx20 build: give --fpga, --fx20 or both"};
  }
  OxFX20ImageBuilder builder;
  // An empty family leaves the builder's own default in place.
  if (!options.family.empty()) builder.setDeviceFamily(options.family);
  OxFX20BuildResult result = OxFX20BuildResult::Success;
  // Each load assigns result inside the condition so that the failing code reaches LibraryFailure;
  // a skipped part leaves result at Success.
  if (!options.fpga.empty() &&
      (result = builder.loadFpgaBitstream(options.fpga)) != OxFX20BuildResult::Success) {
    throw LibraryFailure(builder, result);
  }
  if (!options.fx20.empty() &&
      (result = builder.loadFx20Firmware(options.fx20)) != OxFX20BuildResult::Success) {
    throw LibraryFailure(builder, result);
  }
  std::vector<uint8_t> image;
  // Built only after both loads succeed; the file is written before anything is shown, so a failed
  // write prints no report.
  if ((result = builder.buildCombinedImage(image)) != OxFX20BuildResult::Success) {
    throw LibraryFailure(builder, result);
  }
  WriteWhole(options.output, image);
  Items items{TextItem("Image", "image", options.output),
              Number("Size", "size", static_cast<uint32_t>(image.size()))};
  // Part sizes are listed only for the parts the builder holds.
  if (builder.hasFpgaData())
    items.push_back(Number("FPGA bitstream", "fpga_size", builder.getFpgaSize()));
  if (builder.hasFx20Data())
    items.push_back(Number("FX20 firmware", "fx20_size", builder.getFx20Size()));
  Show(items);
}

void Info(const std::string& path) {
  OxFX20ImageInfo info;
  // Only the two file errors and other non-success results stop here; a readable image that has a
  // problem is still shown in full and fails afterwards.
  const OxFX20BuildResult result = OxFX20ImageBuilder::describeCombinedImage(path, info);
  if (result == OxFX20BuildResult::ImageFileNotFound) {
    throw CommandError{kNotFound, "cannot open " + path};
  }
  if (result == OxFX20BuildResult::ImageFileReadError) {
    throw CommandError{kFailure, "cannot read " + path};
  }
  if (result != OxFX20BuildResult::Success) {
    // info.problem supplies the library's reason even when the result is not Success.
    throw CommandError{kFailure, path + " is not an FX20 combined image: " + info.problem};
  }
  const Items items{
      JsonItem("file", path),
      Number("File size", "file_size", info.fileSize),
      HexItem("Magic", "magic", info.magic),
      HexItem("Version", "version", info.version, 4),
      HexItem("Contents", "contents", info.contents, 2),
      Number("Total size", "total_size", info.totalSize),
      CrcItem("Header CRC", "header_crc", info.headerCrc, info.computedHeaderCrc),
      StoredText("Device family", "device_family", info.deviceFamily),
      StoredText("Build date", "build_date", info.buildDate),
      SectionItem("FPGA section", "fpga", info.fpga),
      SectionItem("FX20 section", "fx20", info.fx20),
      CrcItem("Image CRC", "image_crc", info.imageCrc, info.computedImageCrc),
      Item{"Loads",
           "loads",
           info.problem.empty() ? "yes" : "no: " + info.problem,
           info.problem.empty(),
           {}},
      JsonItem("problem", info.problem.empty() ? Value(nullptr) : Value(info.problem)),
  };
  // Shown first so the whole report is printed; only then does a non-empty problem become the
  // command's failure.
  Show(items);
  if (!info.problem.empty())
    throw CommandError{kFailure, path + " would be refused: " + info.problem};
}

struct ExtractOptions {
  std::string image;
  std::string fpga;
  std::string fx20;
};

void Extract(const ExtractOptions& options) {
  // Same rule as build: at least one part must be asked for.
  if (options.fpga.empty() && options.fx20.empty()) {
    throw CommandError{kUsage, "fx20 extract: give --fpga, --fx20 or both"};
  }
  OxFX20ImageBuilder builder;
  // Loading checks the image in the library; a missing file maps to kNotFound through
  // LibraryFailure.
  const OxFX20BuildResult result = builder.loadCombinedImage(options.image);
  if (result != OxFX20BuildResult::Success) throw LibraryFailure(builder, result);
  // Both requested parts are checked before either is written, so asking for a part the image
  // lacks writes no file at all.
  if (!options.fpga.empty() && !builder.hasFpgaData()) {
    throw CommandError{kFailure, options.image + " holds no FPGA bitstream"};
  }
  if (!options.fx20.empty() && !builder.hasFx20Data()) {
    throw CommandError{kFailure, options.image + " holds no FX20 firmware"};
  }
  Items items;
  if (!options.fpga.empty()) {
    // The FPGA file is written first; if writing the FX20 file then fails, the FPGA file stays
    // written.
    WriteWhole(options.fpga, builder.getFpgaData());
    items.push_back(TextItem("FPGA bitstream", "fpga", options.fpga));
  }
  if (!options.fx20.empty()) {
    WriteWhole(options.fx20, builder.getFx20Data());
    items.push_back(TextItem("FX20 firmware", "fx20", options.fx20));
  }
  Show(items);
}

}  // namespace

void AddFx20Commands(CLI::App& app) {
  auto* fx20 = app.add_subcommand("fx20", "Build, show and take apart FX20 combined images");
  // A bare "fx20" is an error; exactly one of build, info and extract must follow.
  fx20->require_subcommand(1);

  auto* build = fx20->add_subcommand("build", "Combine an FPGA bitstream and FX20 firmware");
  // The options live in a shared_ptr so the storage CLI11 writes into outlives this function and
  // is what the callback later reads.
  auto buildOptions = std::make_shared<BuildOptions>();
  build->add_option("--fpga", buildOptions->fpga, "FPGA bitstream (at most 16 MiB)")
      ->type_name("FILE");
  build
      ->add_option("--fx20", buildOptions->fx20,
                   "FX20 firmware: Intel HEX (.hex, .ihx, .ihex) or binary (at most 512 KiB)")
      ->type_name("FILE");
  // Only --output is required here; the rule of at least one of --fpga and --fx20 is enforced in
  // Build.
  build->add_option("-o,--output", buildOptions->output, "The combined image to write")
      ->type_name("FILE")
      ->required();
  build->add_option("--family", buildOptions->family,
                    "Device family in the image header (default FX3G2; 15 characters kept)");
  build->callback([buildOptions] { Build(*buildOptions); });

  auto* info = fx20->add_subcommand("info", "Show an image's header, sections and CRCs");
  auto image = std::make_shared<std::string>();
  info->add_option("image", *image, "Combined image")->required();
  info->callback([image] { Info(*image); });

  auto* extract = fx20->add_subcommand("extract", "Write the parts of an image to files");
  auto extractOptions = std::make_shared<ExtractOptions>();
  extract->add_option("image", extractOptions->image, "Combined image")->required();
  extract->add_option("--fpga", extractOptions->fpga, "Where to write the FPGA bitstream")
      ->type_name("FILE");
  extract->add_option("--fx20", extractOptions->fx20, "Where to write the FX20 firmware")
      ->type_name("FILE");
  extract->callback([extractOptions] { Extract(*extractOptions); });
}

}  // namespace oxcam
