// Builds an FX20 combined image from an FPGA bitstream and FX20 firmware,
// then loads it back and checks it, as a tool on a PC would before an image
// goes out. Needs no camera.
//
//   fx20-image FPGA_BITSTREAM FX20_FIRMWARE IMAGE
//
// The firmware may be Intel HEX (.hex, .ihx, .ihex) or raw binary.
#include <orvanesdk/OrvaneSDK.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FPGA_BITSTREAM FX20_FIRMWARE IMAGE\n", argv[0]);
    return 2;
  }
  OxFX20ImageBuilder builder;
  builder.setValidationCallback([](const std::string& message, bool isError) {
    std::printf("%s%s\n", isError ? "error: " : "", message.c_str());
  });
  if (builder.loadFpgaBitstream(argv[1]) != OxFX20BuildResult::Success ||
      builder.loadFx20Firmware(argv[2]) != OxFX20BuildResult::Success ||
      builder.buildCombinedImage(argv[3]) != OxFX20BuildResult::Success) {
    return 1;
  }

  OxFX20ImageBuilder check;
  const OxFX20BuildResult loaded = check.loadCombinedImage(argv[3]);
  if (loaded != OxFX20BuildResult::Success || !check.validateAll()) {
    std::printf("%s: %s\n", argv[3], OxFX20ImageBuilder::buildResultToString(loaded).c_str());
    return 1;
  }
  std::printf("%s: FPGA %u bytes (CRC 0x%08X), FX20 %u bytes (CRC 0x%08X)\n", argv[3],
              check.getFpgaSize(), check.getFpgaCrc(), check.getFx20Size(), check.getFx20Crc());
  return 0;
}
