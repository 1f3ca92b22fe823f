// OxGetBootdataHeaderV2FromFile: a bare version-2 boot-data image.
#include <orvanesdk/OxHeaders.h>

#include <cstdlib>

#include "ScratchFile.h"

// Each input is written to a scratch file, and success must leave a header whose version field
// reads 2, while every failure must return exactly -1; any other outcome aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile(data, size);
  if (path.empty()) return 0;
  auto header = std::make_unique<OxHeaderV2>();
  const int result = OxGetBootdataHeaderV2FromFile(path, header);
  if (result == 0 && (!header || header->HeaderVersion != 2)) std::abort();
  if (result != 0 && result != -1) std::abort();
  return 0;
}
