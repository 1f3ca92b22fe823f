// What each fuzz target does with an input: run one reader of outside input
// over the bytes, the way the product reads them, and abort when a result
// breaks a promise the reader makes for any input. Every target also
// promises, checked by libFuzzer and the sanitizers, that no input crashes
// the reader, leaks, lets an exception out, or makes it use memory out of
// proportion to the input (libFuzzer's -rss_limit_mb and -malloc_limit_mb).
#pragma once

#include <cstdlib>
#include <string>

#include "common/Span.h"

namespace fuzz {

// Ends the run as a crash when a promise is broken.
inline void Require(bool promise) {
  if (!promise) std::abort();
}

inline std::string AsText(ox::ByteSpan bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A version-3 boot-data header in a bare boot-data image or a module
// firmware image, and the checksums and version text of what was found.
void FindHeaderV3(ox::ByteSpan bytes);
// A version-2 boot-data header in a bare boot-data image.
void FindHeaderV2(ox::ByteSpan bytes);

// A family-S module firmware image: an image that is accepted has every
// section inside its bytes, and the optional sections in file order.
void ParseModuleImage(ox::ByteSpan bytes);
// An FX20 combined image: an image read without a fault has both CRCs
// checking, the size its header says, at least one section, and each
// section behind the main header, before the closing CRC, within its part's
// limit and with its data checking; its parts written again as an image read
// back the same. A fault always has a text.
void ReadCombinedImage(ox::ByteSpan bytes);
// Intel HEX text, read as FX20 firmware (at most 512 KiB of address span):
// a success spans no more than that and holds exactly lowest to highest; a
// refusal leaves no data, has a text and names its line.
void ReadIntelHex(ox::ByteSpan bytes);

// An FX3 image ("CY" file) as the USB downloads read it: an accepted layout
// has every section inside the image, in file order, the terminator after
// them, and the checksum of exactly its sections' words.
void ReadFx3Image(ox::ByteSpan bytes);
// The FX3 access layer's /etc/cyusb.conf: at most 99 devices, each
// description at most 30 characters, and every line that is not taken is
// listed as bad.
void ReadCyusbConfig(ox::ByteSpan bytes);

// A sensor sub-device's name as its driver gives it ("zeps 7-0048"): a bus
// and address found are within 0 to 255 and written back as a name give
// the same; a name without them is refused whatever else it holds.
void ParseSubdevName(ox::ByteSpan bytes);

// The library's configuration file (OxConfig.conf): every section read
// holds an entry and every entry a value, no name or value spans lines or
// holds the value separator, and what is kept is no larger than the text.
void ReadConfiguration(ox::ByteSpan bytes);

// A route file, read against a capture graph's names (an i.MX 95's, then a
// Raspberry Pi's with a second receiver): a refusal leaves the route empty
// and a fault of form has its text; what is read names only sub-devices
// with nodes of that graph, pads and streams that are not negative, link
// pads the kernel's 16 bits hold, no routes on a Raspberry Pi, and no more
// entries than the reader's limit.
void ReadRouteFile(ox::ByteSpan bytes);

// A sensor's sub-device name or kernel line, read for its I2C bus and
// address both ways discovery reads them: what is found is a 7-bit address
// and a client name that the text holds.
void ReadSensorNames(ox::ByteSpan bytes);

// A board file of the virtual board, read and built as
// ORVANESDK_VIRTUAL_BOARD=<file> does (device state in memory): a board
// comes with no error, a refusal with its reason.
void LoadBoard(ox::ByteSpan bytes);

// A virtual device's state file: its envelope (header, length, checksum),
// whose accepted payload is the one that written again reads back; then
// that payload (or, for a refused envelope, the bytes themselves), as the
// devices that keep state read it: a webcam's controls (each reads back
// inside its range and menu) and a module's registers (a state read is one
// that written again reads back the same, and restoring it leaves the
// module able to save it).
void ReadStateFile(ox::ByteSpan bytes);

// A profile document (JSON), read and validated as OxLoadProfileConfig does:
// a document accepted is an object with every required member, and written
// again compactly is accepted again.
void ReadProfile(ox::ByteSpan bytes);

// A sensor-configuration image, decoded with the register maps of both
// families and with none: the document always holds the fixed members and
// reads back the same once written; then the bytes as an on-sensor profile
// record, whose document the profile loader always accepts.
void DecodeSensorData(ox::ByteSpan bytes);

// oxcam's command line: the input split at NUL bytes into its words, run
// through oxcam's own argument handling and commands (Run(), without the
// last-resort catch of main()) on the built-in virtual board, each input in
// a new scratch folder. The exit status is one of oxcam's. The board lives
// as long as the process, as it would for one program: a control set by
// one input is what the next finds. Inputs that could reach past the
// scratch folder or run long are left out: a word holding '/' (no path
// outside the folder, no device path of the machine's own) and a capture
// of more than 8 frames.
void RunOxcam(ox::ByteSpan bytes);
// Once, before libFuzzer reads its options: puts the built-in board in
// place and keeps crash inputs in the starting folder (-artifact_prefix).
void PrepareOxcam(int& argc, char**& argv);

}  // namespace fuzz
