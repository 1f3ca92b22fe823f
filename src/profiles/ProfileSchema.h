// The JSON Schema (draft 4) of a profile document, built into the library
// from data/profile.schema.json, the copy users validate their files with.
#pragma once

#include <string_view>

namespace ox::profiles {

std::string_view ProfileSchemaText();

}  // namespace ox::profiles
