// oxcam on virtual boards and state folders that are broken, hostile or
// out of reach: each case ends with its exit status and says on standard
// error what was wrong, instead of crashing, hanging or pretending success.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kWebcamState = "uvc-1e45-8022-200901010001.state";

std::vector<std::string> WithState(const TempDir& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--virtual=default", "--state", folder.Path() + "/state"});
  return arguments;
}

struct BadSurroundings {
  const char* name;
  // Prepares `folder` and gives oxcam's arguments.
  std::vector<std::string> (*arrange)(const TempDir& folder);
  int status;
  const char* message;  // on standard error
};

void PrintTo(const BadSurroundings& bad, std::ostream* out) {
  *out << bad.name;
}

class OxcamHardening : public ::testing::TestWithParam<BadSurroundings> {};

TEST_P(OxcamHardening, ExitsWithItsStatusAndSaysWhy) {
  TempDir folder;
  const OxcamRun run = RunOxcam(GetParam().arrange(folder));
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, OxcamHardening,
    ::testing::Values(
        // The device answers with the board's values.
        BadSurroundings{"StateFileIsADirectory",
                        [](const TempDir& folder) {
                          fs::create_directories(folder.Path() + "/state/" + kWebcamState);
                          return WithState(folder, {"get", "0", "brightness"});
                        },
                        0, "uvc-1e45-8022-200901010001.state cannot be read (Is a directory)"},
        // Board files: read with a limit, and named for what they are.
        BadSurroundings{"BoardFileWithoutEnd",
                        [](const TempDir&) {
                          return std::vector<std::string>{"--virtual", "/dev/zero", "list"};
                        },
                        3, "/dev/zero is larger than 4 MiB, more than a board file holds"},
        BadSurroundings{"BoardFileIsADirectory",
                        [](const TempDir& folder) {
                          return std::vector<std::string>{"--virtual", folder.Path(), "list"};
                        },
                        3, "is a directory, not a board file"},
        // Aliases of aliases: 20 KB that would be 4 million frame rates.
        BadSurroundings{"BoardFileOfAliasesOfAliases",
                        [](const TempDir& folder) {
                          std::string text =
                              "uvc-cameras:\n  - card: A\n    formats:\n      - fourcc: YUYV\n"
                              "        frames: &F\n          - &f {size: 1x1, fps: [1, 1, 1, 1, "
                              "1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]}\n";
                          for (int i = 0; i < 254; ++i) text += "          - *f\n";
                          text += "      - &m {fourcc: MJPG, frames: *F}\n";
                          for (int i = 0; i < 253; ++i) text += "      - *m\n";
                          return std::vector<std::string>{
                              "--virtual", folder.Write("laughs.yaml", text), "list"};
                        },
                        3,
                        "laughs.yaml: line 278: the board expands to more than 100000 YAML nodes"}),
    [](const ::testing::TestParamInfo<BadSurroundings>& info) { return info.param.name; });

}  // namespace
