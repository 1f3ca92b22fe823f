// OxGetBootdataHeaderV3FromFile: a bare boot-data image, or the header
// inside a module firmware image whose FirmwareHeader says how far to skip.
#include <orvanesdk/OxHeaders.h>

#include <cstdlib>

#include "ScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile(data, size);
  if (path.empty()) return 0;
  std::unique_ptr<OxHeaderV3> header;
  const int result = OxGetBootdataHeaderV3FromFile(path, header);
  // Success always carries a version-3 record.
  if (result == 0 && (!header || header->HeaderVersion != 3)) std::abort();
  if (result != 0 && result != -1) std::abort();
  return 0;
}
