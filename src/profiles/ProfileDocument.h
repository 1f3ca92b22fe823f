// Reading a profile document: strict JSON (no comments, no trailing commas,
// one root value), checked against the built-in schema.
#pragma once

#include <rapidjson/document.h>

#include <string>

namespace ox::profiles {

// The deepest nesting of arrays and objects a profile may have; a real
// profile nests two levels. Deeper texts are refused before validation.
inline constexpr size_t kMaxProfileDepth = 64;

// Parses `text` into `document` and validates it; every reason for a
// refusal is logged. A text that is not JSON leaves `document` null, which
// the validation then refuses at the root. True when the document is valid.
bool ReadProfileDocument(const std::string& text, rapidjson::Document& document);

}  // namespace ox::profiles
