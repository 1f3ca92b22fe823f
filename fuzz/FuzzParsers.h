// What each fuzz target does with an input: run one parser of outside
// input over the bytes and abort when a result breaks a promise the parser
// makes for any input (the sanitizers catch the rest).
#pragma once

#include "common/Span.h"

namespace fuzz {

// A version-3 boot-data header in a bare boot-data image or a module
// firmware image, and the checksums and version text of what was found.
void FindHeaderV3(ox::ByteSpan bytes);
// A version-2 boot-data header in a bare boot-data image.
void FindHeaderV2(ox::ByteSpan bytes);

}  // namespace fuzz
