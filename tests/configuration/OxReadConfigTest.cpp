/*
 * Checks the config reader: how text splits on a separator, how a file's sections and "key =
 * value" lines fill an OxConfigMap that may already hold entries, which warnings a file that would
 * classify no camera draws, and which candidate paths are listed and chosen for each config type.
 * Each case writes its text into a fresh TempDir and captures the log, so expected messages can be
 * searched for. ORVANESDK_CONFIG_PATH and the working directory are process-wide, so their changes
 * here are seen by every later test in the same process.
 */
#include "configuration/OxReadConfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/InstalledData.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using Values = std::vector<std::string>;

struct SplitCase {
  std::string text;
  Values pieces;
};

// A trailing separator adds no empty piece ("a," gives one piece), but a leading or inner one does
// (",," gives two empty pieces), and spaces stay inside the pieces.
TEST(OxReadConfigTest, SplitKeepsEmptyPiecesButNoTrailingOne) {
  const SplitCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b,,c", {"a", "b", "", "c"}},
      {"a, b", {"a", " b"}},
      {"a,", {"a"}},
      {",a", {"", "a"}},
      {",,", {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OxReadConfig::split(c.text, ','), c.pieces) << "text: '" << c.text << "'";
  }
}

// The name labels the case in failure output; expected is the whole map after reading content into
// an empty map.
struct ParseCase {
  const char* name;
  std::string content;
  OxConfigMap expected;
};

// An entry needs " = " with a space on each side and its key ends at the first such separator; the
// value splits on commas as split does, keeping a final carriage return; lines that are neither a
// header nor such an entry leave the map unchanged.
TEST(OxReadConfigTest, ReadsSectionsEntriesAndIgnoresTheRest) {
  const ParseCase cases[] = {
      {"sections and comments",
       "// families\n[QBS]\nproducts = QBS,ZX\n\n[QBI]\nproducts = QBI\n/ also ignored\n",
       {{"QBS", {{"products", {"QBS", "ZX"}}}}, {"QBI", {{"products", {"QBI"}}}}}},
      {"entries before any header go to the empty section",
       "key = v\n[A]\nk = w\n",
       {{"", {{"key", {"v"}}}}, {"A", {{"k", {"w"}}}}}},
      {"[] names the empty section",
       "[A]\nk = 1\n[]\nk = 2\n",
       {{"A", {{"k", {"1"}}}}, {"", {{"k", {"2"}}}}}},
      {"'=' without spaces is not an entry",
       "[A]\nk=v\nk =v\nk= v\nj = v\n",
       {{"A", {{"j", {"v"}}}}}},
      {"a repeated key collects both lines",
       "[A]\nk = a,b\nk = c\n",
       {{"A", {{"k", {"a", "b", "c"}}}}}},
      {"values keep spaces, empties and a carriage return",
       "[A]\nk = a, b,,c\r\n",
       {{"A", {{"k", {"a", " b", "", "c\r"}}}}}},
      {"an empty value text adds nothing", "[A]\nk = \nj = x\n", {{"A", {{"j", {"x"}}}}}},
      {"the key ends at the first separator", "[A]\nk = a = b\n", {{"A", {{"k", {"a = b"}}}}}},
      {"a lone bracket is no header", "[A]\n[\nk = v\n", {{"A", {{"k", {"v"}}}}}},
  };
  for (const auto& c : cases) {
    // A fresh folder per case, so no case reads a file written by another.
    TempDir dir;
    std::string path = dir.Write("OxConfig.conf", c.content);
    OxConfigMap config;
    EXPECT_EQ(OxReadConfig::ReadConfigFile(path, config), 0) << c.name;
    EXPECT_EQ(config, c.expected) << c.name;
  }
}

struct WarningCase {
  const char* name;
  std::string content;
  std::string warning;  // after "[warning] <path>"; empty: no warning at all
};

// Every case still reads with 0: these are warnings only; the CRLF note adds "(CRLF line endings)"
// only when the first line has it, and the line number counts from 1.
TEST(OxReadConfigTest, WarnsOfFilesThatWouldClassifyNothing) {
  const WarningCase cases[] = {
      {"a good file", "// families\n[QBS]\nproducts = QBS\n", ""},
      {"CRLF line endings", "[QBS]\r\nproducts = QBS\r\n",
       ":1: the line ends with a carriage return (CRLF line endings)"},
      {"CRLF from the second line on", "// x\n[QBS]\r\nproducts = QBS\r\n",
       ":2: the line ends with a carriage return"},
      {"binary content",
       "[QBS]\nproducts = QBS\n" + std::string("\x7f"
                                               "ELF\0\x01",
                                               6),
       ":3: binary content"},
      {"no products", "[QBS]\nproduct = QBS\n",
       ": no section lists products (such as [QBS] then products = QBS)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.Write("OxConfig.conf", c.content);
    LogCapture log;
    OxConfigMap config;
    EXPECT_EQ(OxReadConfig::ReadConfigFile(path, config), 0) << c.name;
    // An empty expected warning means the log may hold no "[warning]" at all, not merely not this
    // one.
    if (c.warning.empty()) {
      EXPECT_FALSE(log.Contains("[warning]")) << c.name << ": " << log.Text();
    } else {
      EXPECT_TRUE(log.Contains("[warning] " + path + c.warning)) << c.name << ": " << log.Text();
    }
  }
}

// Reading merges into the map: a key already present gets the file's values after its old ones,
// and sections the file does not name stay untouched.
TEST(OxReadConfigTest, ReadAddsToWhatTheMapHolds) {
  TempDir dir;
  std::string path = dir.Write("OxConfig.conf", "[A]\nk = new\n");
  OxConfigMap config{{"A", {{"k", {"old"}}}}, {"B", {{"j", {"x"}}}}};
  ASSERT_EQ(OxReadConfig::ReadConfigFile(path, config), 0);
  EXPECT_EQ(config, (OxConfigMap{{"A", {{"k", {"old", "new"}}}}, {"B", {{"j", {"x"}}}}}));
}

// A missing file returns -1, logs the error and adds nothing to the map.
TEST(OxReadConfigTest, MissingFileFailsAndLeavesMapEmpty) {
  TempDir dir;
  LogCapture log;
  std::string path = dir.Path() + "/absent.conf";
  OxConfigMap config;
  EXPECT_EQ(OxReadConfig::ReadConfigFile(path, config), -1);
  EXPECT_TRUE(config.empty());
  EXPECT_TRUE(log.Contains("[error] Failed to get Config file\n")) << log.Text();
}

// Order expected: the folder from ORVANESDK_CONFIG_PATH, then "config/" under the working
// directory, then the working directory, then the installed data folder; without the variable the
// first is dropped. OxConfig ends in ".conf", OxExposure and OxBSLMode in ".yaml".
TEST(OxReadConfigTest, CandidatePathsInOrder) {
  // The last is the installation's data folder, found from the library.
  const std::string installed = ox::platform::InstalledDataFolder();
  EXPECT_EQ(installed.substr(installed.size() - std::string("/share/orvanesdk").size()),
            "/share/orvanesdk");
  setenv("ORVANESDK_CONFIG_PATH", "/opt/conf", 1);
  EXPECT_EQ(OxReadConfig::GetConfigPath("OxConfig"),
            (Values{"/opt/conf/OxConfig.conf", "config/OxConfig.conf", "OxConfig.conf",
                    installed + "/OxConfig.conf"}));
  unsetenv("ORVANESDK_CONFIG_PATH");
  EXPECT_EQ(OxReadConfig::GetConfigPath("OxExposure"),
            (Values{"config/OxExposure.yaml", "OxExposure.yaml", installed + "/OxExposure.yaml"}));
  EXPECT_EQ(OxReadConfig::GetConfigPath("OxBSLMode").front(), "config/OxBSLMode.yaml");
}

// An unknown type yields no candidates and a warning naming the type.
TEST(OxReadConfigTest, UnknownTypeHasNoCandidates) {
  LogCapture log;
  EXPECT_TRUE(OxReadConfig::GetConfigPath("OxRoutes").empty());
  EXPECT_TRUE(log.Contains("[warning] Unknown config type: OxRoutes\n")) << log.Text();
}

// The env folder holds no file, so CheckConfigFile passes it over and returns the second candidate
// as the relative path it was listed with.
TEST(OxReadConfigTest, FallsBackToConfigFolderOfWorkingDirectory) {
  TempDir envDir;
  TempDir work;
  work.Write("config/OxConfig.conf", "[QBS]\nproducts = QBS\n");
  // Changes the working directory for the rest of the process.
  ASSERT_EQ(chdir(work.Path().c_str()), 0);
  setenv("ORVANESDK_CONFIG_PATH", envDir.Path().c_str(), 1);
  EXPECT_EQ(OxReadConfig::CheckConfigFile(OxReadConfig::GetConfigPath("OxConfig")),
            "config/OxConfig.conf");
}

// A directory with the candidate's name is not accepted; when nothing matches, the result is empty
// and one error line lists every candidate joined by ", ".
TEST(OxReadConfigTest, SkipsDirectoriesAndReportsEveryCandidate) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() + "/OxConfig.conf");
  const Values candidates{dir.Path() + "/OxConfig.conf", dir.Path() + "/none.conf"};
  LogCapture log;
  EXPECT_EQ(OxReadConfig::CheckConfigFile(candidates), "");
  EXPECT_TRUE(log.Contains("[error] Config file not found at: " + candidates[0] + ", " +
                           candidates[1] + "\n"))
      << log.Text();
}

}  // namespace
