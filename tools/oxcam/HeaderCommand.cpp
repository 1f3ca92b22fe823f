// header: the boot-data header of an image file.
#include <orvanesdk/OrvaneSDK.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "Cli.h"
#include "HeaderItems.h"
#include "Output.h"

namespace oxcam {
namespace {

void Header(const std::string& path) {
  // Checked first so a missing or unreadable file is reported with its system reason rather than
  // as a missing header.
  RequireReadableFile(path);
  std::unique_ptr<OxHeaderV3> v3;
  std::unique_ptr<OxHeaderV2> v2;
  {
    // An image of the other version is refused by the first reader.
    const QuietLibrary quiet;
    // Version 3 is tried first and version 2 only if that fails; a failed read resets its pointer,
    // so only a successful read is used below.
    if (OxGetBootdataHeaderV3FromFile(path, v3) != 0) v3.reset();
    if (!v3 && OxGetBootdataHeaderV2FromFile(path, v2) != 0) v2.reset();
  }
  if (!v3 && !v2) throw CommandError{kFailure, "no boot-data header of version 3 or 2 in " + path};
  const Items header = v3 ? HeaderItems(*v3) : HeaderItems(*v2);
  Show({JsonItem("file", path), JsonObject("boot_data", header)});
}

}  // namespace

void RequireReadableFile(const std::string& path) {
  // errno is cleared so that the value read after a failed open belongs to the open; ENOENT and
  // ENOTDIR map to kNotFound.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int error = errno;
    throw CommandError{error == ENOENT || error == ENOTDIR ? kNotFound : kFailure,
                       "cannot open " + path + ": " + std::strerror(error)};
  }
  // peek forces a first read, and bad() then reports a read failure; an empty file only reaches
  // end of file and passes.
  file.peek();
  if (file.bad()) throw CommandError{kFailure, "cannot read " + path + ": " + std::strerror(errno)};
}

void AddHeaderCommand(CLI::App& app) {
  auto* header = app.add_subcommand("header", "Read the boot-data header of an image file");
  auto file = std::make_shared<std::string>();
  header->add_option("file", *file, "Boot-data or firmware image")->required();
  header->callback([file] { Header(*file); });
}

}  // namespace oxcam
