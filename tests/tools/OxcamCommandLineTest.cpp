// Command lines that do not parse: each is refused with the usage status and
// a message in oxcam's own form, whichever part of the line is wrong.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunOxcam.h"

namespace {

// One refused command line: the arguments passed to oxcam after its name, and the exact first line
// it must print on standard error.
struct BadLine {
  std::vector<std::string> arguments;
  const char* firstLine;  // of standard error
};

// GoogleTest calls this to print a parameter, so a failing case is named by its expected message
// and not by a byte dump of the struct.
void PrintTo(const BadLine& line, std::ostream* out) {
  *out << line.firstLine;
}

class OxcamBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(OxcamBadLine, IsAUsageErrorInOxcamsOwnWords) {
  const OxcamRun run = RunOxcam(GetParam().arguments);
  // 64 is the usage status that every case here expects, and a refused line must also print
  // nothing on standard output.
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  std::istringstream lines(run.err);
  std::string line;
  // This is an ASSERT, not an EXPECT, because with an empty standard error there is no first line
  // to compare, so the case stops here.
  ASSERT_TRUE(std::getline(lines, line));
  // Every line after the first must be the help hint, and a message of a single line also passes.
  EXPECT_EQ(line, GetParam().firstLine);
  while (std::getline(lines, line)) EXPECT_EQ(line, "Run with --help for more information.");
}

INSTANTIATE_TEST_SUITE_P(
    Refused, OxcamBadLine,
    ::testing::Values(
        // The board of --virtual is optional: a word that names no board is
        // the command, mistyped or not.
        BadLine{{"--virtual", "lst"}, "oxcam: unknown command 'lst'"},
        BadLine{{"--virtual", "lst", "0"}, "oxcam: unknown command 'lst'"},
        BadLine{{"--virtual"}, "oxcam: A subcommand is required"},
        BadLine{{"--virtual", "i2c", "read", "1"}, "oxcam: address is required"},
        BadLine{{"--virtual", "capture", "1", "--count", "abc"},
                "oxcam: Could not convert: --count = abc"},
        BadLine{{"--log-level", "loud", "list"},
                "oxcam: --log-level: loud not in {critical,debug,error,info,off,trace,warn}"},
        BadLine{{"list", "extra"}, "oxcam: The following argument was not expected: extra"}));

TEST(OxcamCommandLine, TheWordAfterVirtualIsABoardOnlyWhenItNamesOne) {
  // A path is a board file, even one that is missing (which then has no
  // cameras); a command after the option is a command.
  OxcamRun run = RunOxcam({"--virtual", "list"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunOxcam({"--virtual", "default", "list"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The missing file is still taken as a board, not as a usage error, so list runs on it and ends
  // with status 3, not 64.
  run = RunOxcam({"--virtual", "./no-such-board.yaml", "list"});
  EXPECT_EQ(run.status, 3) << run.err;
}

// Order counts here, because HelpListsEveryCommandOnOneLine compares the help's list to this
// vector element by element, so a new command goes in the position where help prints it.
const std::vector<std::string> kCommands{
    "list",     "info",          "formats",      "controls",     "get",
    "set",      "defaults",      "capture",      "header",       "imu",
    "i2c",      "export-config", "sensor",       "profile",      "decode-config",
    "firmware", "check-product", "intrinsics",   "product-info", "upgrade-sensor",
    "fx20",     "upgrade-usb",   "program-mode", "media",        "routes"};

TEST(OxcamCommandLine, EveryCommandHasHelp) {
  for (const std::string& command : kCommands) {
    const OxcamRun run = RunOxcam({command, "--help"});
    EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    EXPECT_NE(run.out.find("Usage: oxcam " + command), std::string::npos) << command;
  }
}

TEST(OxcamCommandLine, HelpListsEveryCommandOnOneLine) {
  const OxcamRun run = RunOxcam({"--help"});
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t section = run.out.find("\nSubcommands:\n");
  ASSERT_NE(section, std::string::npos) << run.out;
  // Adding 14 skips the 14 characters of a newline, "Subcommands:" and a newline, so the stream
  // starts at the first command line.
  std::istringstream lines(run.out.substr(section + 14));
  std::vector<std::string> listed;
  // The line must be two spaces, a name of lowercase letters, digits and hyphens, more spaces,
  // then a description starting with a capital, so a description wrapped onto a second line fails
  // the match below.
  const std::regex commandLine("  ([a-z0-9-]+) +[A-Z].+");
  // The section ends at the first empty line or at the end of the output.
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, commandLine)) << line;
    listed.push_back(match[1]);
  }
  EXPECT_EQ(listed, kCommands);
}

TEST(OxcamCommandLine, VersionNamesTheSdkAndItsLibrary) {
  const OxcamRun run = RunOxcam({"--version"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string soname = ORVANESDK_LIBRARY_SONAME;
  // The major is whatever follows the soname's last dot, such as the N of liborvanesdk.so.N.
  const std::string major = soname.substr(soname.rfind('.') + 1);
  // The \1 back-reference requires the SDK version in parentheses to equal oxcam's own, and
  // regex_match makes the output exactly this one line with its newline.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("oxcam (" + major +
                                                   "\\.[0-9]+\\.[0-9]+) "
                                                   "\\(OrvaneSDK \\1, liborvanesdk\\.so\\." +
                                                   major + "\\)\n")))
      << run.out;
}

}  // namespace
