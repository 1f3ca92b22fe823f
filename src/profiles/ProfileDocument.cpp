/*
 * Turns profile text into a validated rapidjson document. ReadProfileDocument parses the built-in
 * schema, parses the text with the iterative parser, and refuses a text nested deeper than
 * kMaxProfileDepth. It then runs a schema validator over the result. NestingDepth serves the depth
 * check, and UriFragment turns the validator's JSON pointers into text for the log.
 */
#include "profiles/ProfileDocument.h"

#include <rapidjson/error/en.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>

#include <utility>
#include <vector>

#include "log/OxLogger.h"
#include "profiles/ProfileSchema.h"

namespace ox::profiles {
namespace {

// Depth of the deepest array or object, walked without recursion; stops
// counting once `limit` is passed.
size_t NestingDepth(const rapidjson::Value& root, size_t limit) {
  // An explicit stack of (value, parent depth) pairs. Each array or object counts one level more
  // than its parent, so {"a":[1]} gives 1 for the object and 2 for the array.
  std::vector<std::pair<const rapidjson::Value*, size_t>> pending{{&root, 0}};
  size_t deepest = 0;
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->IsArray() && !value->IsObject()) continue;
    deepest = std::max(deepest, depth + 1);
    // Stopping early still returns a value above `limit`, and that is all the caller tests.
    if (deepest > limit) break;
    if (value->IsArray()) {
      for (const auto& item : value->GetArray()) pending.emplace_back(&item, depth + 1);
    } else {
      for (const auto& member : value->GetObject()) pending.emplace_back(&member.value, depth + 1);
    }
  }
  return deepest;
}

std::string UriFragment(const rapidjson::Pointer& pointer) {
  rapidjson::StringBuffer text;
  pointer.StringifyUriFragment(text);
  return text.GetString();
}

}  // namespace

bool ReadProfileDocument(const std::string& text, rapidjson::Document& document) {
  // The schema is parsed and compiled again on each call; a schema that fails to parse refuses
  // every profile.
  const std::string_view schemaText = ProfileSchemaText();
  rapidjson::Document schemaJson;
  schemaJson.Parse(schemaText.data(), schemaText.size());
  if (schemaJson.HasParseError()) {
    OX_ERROR_PLAIN("Schema parsing failed: {}", static_cast<int>(schemaJson.GetParseError()));
    return false;
  }
  const rapidjson::SchemaDocument schema(schemaJson);

  // The iterative parser keeps the call stack flat whatever the nesting.
  document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (document.HasParseError()) {
    OX_ERROR_PLAIN("Profile is not valid JSON: {} (at byte {})",
                   rapidjson::GetParseError_En(document.GetParseError()),
                   document.GetErrorOffset());
    document.SetNull();
  } else if (NestingDepth(document, kMaxProfileDepth) > kMaxProfileDepth) {
    OX_ERROR_PLAIN("Profile nests deeper than {} levels", kMaxProfileDepth);
    return false;
  }

  rapidjson::SchemaValidator validator(schema);
  if (document.Accept(validator)) return true;
  // Rendered once as a URI fragment (such as #/a/0), since it is logged twice below.
  const std::string documentPointer = UriFragment(validator.GetInvalidDocumentPointer());
  OX_ERROR_PLAIN("Validation of schema failed, here is why: ");
  OX_ERROR_PLAIN("Invalid schema: {}", UriFragment(validator.GetInvalidSchemaPointer()));
  OX_ERROR_PLAIN("Invalid keyword: {}", validator.GetInvalidSchemaKeyword());
  OX_ERROR_PLAIN("Invalid document: {}", documentPointer);
  OX_ERROR_PLAIN("Error at: {}", documentPointer);
  return false;
}

}  // namespace ox::profiles
