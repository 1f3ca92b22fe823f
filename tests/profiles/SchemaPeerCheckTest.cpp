// The profile schema judged by two validators: the library's (RapidJSON)
// and ajv, an independent draft-4 validator run under Node.js from
// tools/schema-check (scripts/setup installs it). Every document of the
// table gets the same verdict from both, and the one the table expects.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profiles/ProfileDocument.h"
#include "profiles/ProfileText.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using profile_test::ProfileParts;
using profile_test::ProfileText;

// Path of the ajv checker next to the source data directory. Its node_modules decide whether the
// peer test runs at all.
const std::string kSchemaCheck = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/../tools/schema-check";

// One table row: a name for failure messages, the document text, and the verdict both validators
// must give.
struct Verdict {
  const char* name;
  std::string text;
  bool valid;
};

ProfileParts With(std::string ProfileParts::*part, std::string text) {
  ProfileParts parts;
  parts.*part = std::move(text);
  return parts;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Invalid rows each change one thing in the valid profile. The bounds are signed 32-bit:
// 2147483647 and -2147483648 pass, while 2147483648 and -2147483649 fail.
std::vector<Verdict> Table() {
  const std::string valid = ProfileText();
  const std::string camera =
      R"({"Width": 1280, "Height": 720, "PixelFormat": "UYVY", "Framerate": 30})";
  return {
      {"valid", valid, true},
      {"extra members everywhere",
       ProfileText(With(&ProfileParts::extra, R"("Notes": [1, {"a": null}], "UID": "x",)")), true},
      {"extra camera member",
       Replaced(valid, R"("Framerate": 30)", R"("Framerate": 30, "Lens": "wide")"), true},
      {"optional members", ProfileText(With(&ProfileParts::extra, R"("SerialNumber": "S1",)")),
       true},
      {"largest 32-bit value",
       ProfileText(With(
           &ProfileParts::cameraProfile,
           R"({"Width": 2147483647, "Height": -2147483648, "PixelFormat": "", "Framerate": 0})")),
       true},
      {"no ProfileVersion", Replaced(valid, R"("ProfileVersion": "2",)", ""), false},
      {"no CameraProfile", Replaced(valid, R"("CameraProfile": )" + camera + ",", ""), false},
      {"no ISP Brightness", Replaced(valid, R"("Brightness": 5,)", ""), false},
      {"no UVC Tilt", Replaced(valid, R"("Tilt": 0,)", ""), false},
      {"no Framerate", Replaced(valid, R"(, "Framerate": 30)", ""), false},
      {"Width as text", Replaced(valid, R"("Width": 1280)", R"("Width": "1280")"), false},
      {"Zoom as real", Replaced(valid, R"("Zoom": 15)", R"("Zoom": 1.5)"), false},
      {"ControlMode as number", Replaced(valid, R"("ControlMode": "ISP")", R"("ControlMode": 7)"),
       false},
      {"CameraProfile as array", Replaced(valid, camera, "[1280, 720]"), false},
      {"eHDRMode as text", Replaced(valid, R"("Tilt": 10)", R"("Tilt": 10, "eHDRMode": "on")"),
       false},
      {"Width beyond 32 bits", Replaced(valid, R"("Width": 1280)", R"("Width": 4294967306)"),
       false},
      {"Height below 32 bits", Replaced(valid, R"("Height": 720)", R"("Height": -2147483649)"),
       false},
      {"MaxFPS beyond 32 bits",
       Replaced(valid, R"("Tilt": 10)", R"("Tilt": 10, "MaxFPS": 2147483648)"), false},
      {"huge number", Replaced(valid, R"("Width": 1280)", R"("Width": 1e400)"), false},
      {"root array", "[" + valid + "]", false},
      {"root string", R"("profile")", false},
      {"not JSON", "ControlMode: ISP", false},
      {"trailing comma", Replaced(valid, R"("Tilt": 10})", R"("Tilt": 10,})"), false},
  };
}

// ajv's verdicts, one line each.
std::vector<std::string> PeerVerdicts(const std::vector<std::string>& files) {
  // Every path is wrapped in single quotes, and the checker gets the schema first and then the
  // files, printing one verdict line per file in the order given.
  std::string command = "node '" + kSchemaCheck + "/check.js' '" + ORVANESDK_SOURCE_DATA_DIR +
                        "/profile.schema.json'";
  for (const auto& file : files) command += " '" + file + "'";
  std::vector<std::string> verdicts;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return verdicts;
  // Only a line's first seven characters are looked at. A line starting with "invalid" counts as
  // invalid, and any other line counts as valid.
  char line[64];
  while (fgets(line, sizeof line, pipe))
    verdicts.emplace_back(std::string(line).substr(0, 7) == "invalid" ? "invalid" : "valid");
  // A non-zero exit status of the checker fails the test, even when every verdict line was read.
  EXPECT_EQ(pclose(pipe), 0);
  return verdicts;
}

TEST(SchemaPeerCheckTest, LibraryAndAjvAgreeOnEveryDocument) {
  // The test is skipped, not failed, when the ajv package is absent from the checker's
  // node_modules.
  if (!std::filesystem::exists(kSchemaCheck + "/node_modules/ajv-draft-04/package.json")) {
    GTEST_SKIP() << "ajv is not installed (scripts/setup installs it)";
  }
  const TempDir folder;
  const std::vector<Verdict> table = Table();
  std::vector<std::string> files;
  for (size_t i = 0; i < table.size(); ++i) {
    // Each document goes to its own file numbered by its table index, so the peer's verdicts line
    // up with the table rows.
    files.push_back(folder.Write("document" + std::to_string(i) + ".json", table[i].text));
  }
  const std::vector<std::string> peer = PeerVerdicts(files);
  // An empty list from a failed popen, or a missing line, fails here before any row is compared.
  ASSERT_EQ(peer.size(), table.size());
  LogCapture log;
  for (size_t i = 0; i < table.size(); ++i) {
    rapidjson::Document document;
    // RapidJSON parses the document and validates it against the same schema, and the result is
    // compared with both the expected verdict and ajv's.
    const bool library = ox::profiles::ReadProfileDocument(table[i].text, document);
    EXPECT_EQ(library, table[i].valid) << table[i].name << ": " << log.Text();
    EXPECT_EQ(peer[i], table[i].valid ? "valid" : "invalid") << table[i].name;
    log.Clear();
  }
}

}  // namespace
