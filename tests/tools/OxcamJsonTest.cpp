// The JSON of every oxcam command that prints data, held to the example that
// docs/oxcam.md gives for it: the same keys in the same order, values of the
// same JSON types.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/DocumentedExample.h"
#include "support/RunOxcam.h"
#include "support/SampleBootData.h"
#include "support/TempDir.h"

namespace {

// What differs between the shape of `documented` and that of `actual`, or
// nothing. Numbers match numbers, whole or not, and booleans booleans; every element of an array
// has the shape of one of the documented elements.
std::string ShapeDifference(const rapidjson::Value& documented, const rapidjson::Value& actual,
                            const std::string& where) {
  // rapidjson gives true and false separate types, so two booleans count as alike even when their
  // values differ, and numbers count as alike whether whole or not.
  const bool alike =
      (documented.IsNumber() && actual.IsNumber()) || (documented.IsBool() && actual.IsBool());
  if (!alike && documented.GetType() != actual.GetType()) {
    // The types are printed as the numbers of rapidjson's Type enum.
    return where + ": documented type " + std::to_string(documented.GetType()) + ", printed " +
           std::to_string(actual.GetType());
  }
  if (documented.IsObject()) {
    std::vector<std::string> documentedKeys, actualKeys;
    for (const auto& member : documented.GetObject())
      documentedKeys.push_back(member.name.GetString());
    for (const auto& member : actual.GetObject()) actualKeys.push_back(member.name.GetString());
    // Keys compare as ordered lists, so a missing, extra or reordered key fails, and the message
    // shows the printed keys.
    if (documentedKeys != actualKeys) {
      std::string keys;
      for (const auto& key : actualKeys) keys += " " + key;
      return where + ": printed keys" + keys;
    }
    // Every documented key is in actual here because the lists matched, so each nested value is
    // compared in turn and the first difference is returned.
    for (const auto& member : documented.GetObject()) {
      const std::string key = member.name.GetString();
      std::string difference =
          ShapeDifference(member.value, actual[key.c_str()], where + "." + key);
      if (!difference.empty()) return difference;
    }
  }
  if (documented.IsArray()) {
    // Each printed element must match at least one documented element, tried in order; an empty
    // printed array passes, and a printed element against an empty documented array reports no
    // documented element.
    for (rapidjson::SizeType i = 0; i < actual.Size(); ++i) {
      std::string difference = "no documented element";
      for (const auto& element : documented.GetArray()) {
        difference = ShapeDifference(element, actual[i], where + "[" + std::to_string(i) + "]");
        if (difference.empty()) break;
      }
      if (!difference.empty()) return difference;
    }
  }
  return "";
}

// One command whose --json output is held to the example of the same name in docs/oxcam.md.
struct JsonCommand {
  const char* name;                    // as docs/oxcam.md heads its example
  std::vector<std::string> arguments;  // "FOLDER" stands for a scratch folder
};

void PrintTo(const JsonCommand& command, std::ostream* out) {
  *out << command.name;
}

const std::string kSampleProfile =
    std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/qbs-profile.json";

// These names must be exactly the set of JSON examples the document heads, which
// EveryExampleIsChecked enforces.
const std::vector<JsonCommand> kJsonCommands{
    {"list", {"list"}},
    {"info", {"info", "/dev/video2"}},
    {"formats", {"formats", "/dev/video0"}},
    {"controls", {"controls", "/dev/video6"}},
    {"get", {"get", "/dev/video2", "isp-gamma"}},
    {"capture", {"capture", "/dev/video2", "--count", "3", "--output", "FOLDER/frame.png"}},
    {"header", {"header", std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + kSampleBootDataV3}},
    {"imu", {"imu", "/dev/video6"}},
    {"i2c read", {"i2c", "read", "/dev/video2", "0x48", "0x4000", "--length", "4"}},
    {"i2c ap1302-read", {"i2c", "ap1302-read", "/dev/video2", "0x0000"}},
    {"sensor read", {"sensor", "read", "/dev/video2", "0x3000"}},
    {"sensor uid", {"sensor", "uid", "/dev/video2"}},
    {"export-config", {"export-config", "/dev/video2", "FOLDER/sensor-config.bin"}},
    {"profile load", {"profile", "load", kSampleProfile, "/dev/video2"}},
    {"profile apply", {"profile", "apply", kSampleProfile, "/dev/video2"}},
    {"profile flag", {"profile", "flag", "/dev/video2"}},
    {"profile reset", {"profile", "reset", "/dev/video2"}},
    {"decode-config",
     {"decode-config", std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/qbs-sensor-config.bin",
      "-o", "FOLDER/sensor-config.json"}},
    {"firmware", {"firmware", "/dev/video2"}},
    {"check-product", {"check-product", "/dev/video2"}},
    {"intrinsics", {"intrinsics", "/dev/video2"}},
    {"product-info",
     {"product-info", "/dev/video2",
      std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/qbs-ti-firmware-24.12.01.02.bin"}},
    {"fx20 info",
     {"fx20", "info", std::string(ORVANESDK_SOURCE_DATA_DIR) + "/samples/fx20-image.img"}},
    {"media", {"media", "--device", "/dev/media0"}},
};

class OxcamJson : public ::testing::TestWithParam<JsonCommand> {};

TEST_P(OxcamJson, HasTheDocumentedKeysAndTypes) {
  const std::string example = DocumentedJsonExample(GetParam().name);
  rapidjson::Document documented;
  ASSERT_FALSE(documented.Parse(example.c_str()).HasParseError())
      << "docs/oxcam.md, " << GetParam().name << ":\n"
      << example;

  TempDir folder;
  std::vector<std::string> arguments{"--json"};
  for (const std::string& argument : GetParam().arguments) {
    // FOLDER is replaced only at the start of an argument, which gives each case its own scratch
    // folder for the files it writes.
    arguments.push_back(std::regex_replace(argument, std::regex("^FOLDER"), folder.Path()));
  }
  const OxcamRun run = RunOxcam(OnVirtualBoard(arguments));
  // A failed run has no JSON to check, so the case stops here.
  ASSERT_EQ(run.status, 0) << run.err;
  rapidjson::Document printed;
  ASSERT_FALSE(printed.Parse(run.out.c_str()).HasParseError()) << run.out;
  // An empty difference means the shapes agree; otherwise the message names the first mismatch by
  // a path built from the example name, keys and array indices.
  EXPECT_EQ(ShapeDifference(documented, printed, GetParam().name), "") << run.out;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, OxcamJson, ::testing::ValuesIn(kJsonCommands));

TEST(OxcamJsonDocumentation, EveryExampleIsChecked) {
  const std::string document = DocumentText("oxcam.md");
  // The pattern is a backtick-quoted name of lowercase letters, digits, spaces and hyphens, then a
  // colon, then a json fence on the next line, which is how each example is headed.
  const std::regex example("`([a-z0-9 -]+)`:\n```json\n");
  std::set<std::string> documented, checked;
  for (auto it = std::sregex_iterator(document.begin(), document.end(), example);
       it != std::sregex_iterator(); ++it) {
    documented.insert((*it)[1]);
  }
  for (const JsonCommand& command : kJsonCommands) checked.insert(command.name);
  // Compared as sets, an example without a command here and a command without an example both
  // fail, while a name given twice counts once.
  EXPECT_EQ(documented, checked);
}

}  // namespace
