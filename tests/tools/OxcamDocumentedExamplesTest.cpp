// The oxcam command lines of docs/oxcam.md and README.md, run on the
// built-in virtual board, so that the documents cannot drift from the tool:
// each example exits as shown and prints lines of the shape shown (the same
// text, whatever the numbers in it).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/DocumentedExample.h"
#include "support/RunOxcam.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// A line with every number in it replaced by '#'.
std::string Shape(const std::string& line) {
  static const std::regex kNumber("[0-9]+(\\.[0-9]+)?");
  return std::regex_replace(line, kNumber, "#");
}

// The files an example names, where the test can give them: a path under
// /tmp/ in the example's scratch folder, a path under data/ in the source
// tree's data folder. Relative output files land in the scratch folder,
// which is the run's working folder.
std::string Place(const std::string& word, const TempDir& scratch) {
  if (word.rfind("/tmp/", 0) == 0) return scratch.Path() + word.substr(4);
  if (word.rfind("data/", 0) == 0) return std::string(ORVANESDK_SOURCE_DATA_DIR) + word.substr(4);
  return word;
}

struct Example {
  std::string command;             // after "$ "
  std::vector<std::string> shown;  // the output it shows; "..." ends what is compared
};

// The examples of each fenced block of plain text: "$ oxcam ..." lines, each
// followed by the output it shows.
std::vector<std::vector<Example>> ExampleBlocks(const std::string& document) {
  std::vector<std::vector<Example>> blocks;
  bool inBlock = false;
  for (const std::string& line : Lines(document)) {
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock && line == "```";
      if (inBlock) blocks.emplace_back();
    } else if (inBlock && line.rfind("$ oxcam ", 0) == 0) {
      blocks.back().push_back(Example{line.substr(2), {}});
    } else if (inBlock && !blocks.back().empty()) {
      blocks.back().back().shown.push_back(line);
    }
  }
  blocks.erase(
      std::remove_if(blocks.begin(), blocks.end(), [](const auto& block) { return block.empty(); }),
      blocks.end());
  return blocks;
}

TEST(DocumentedExamples, OxcamManualRunsAsShown) {
  const auto blocks = ExampleBlocks(DocumentText("oxcam.md"));
  EXPECT_GE(blocks.size(), 5u);
  for (const auto& block : blocks) {
    TempDir scratch;  // shared by the examples of one block (a state folder)
    for (const Example& example : block) {
      SCOPED_TRACE(example.command);
      std::vector<std::string> arguments;
      for (const std::string& word : Words(example.command))
        arguments.push_back(Place(word, scratch));
      arguments.erase(arguments.begin());  // "oxcam"
      const OxcamRun run = RunOxcam(arguments, scratch.Path());
      EXPECT_EQ(run.status, 0) << run.err;
      const std::vector<std::string> printed = Lines(run.out + run.err);
      size_t compared = 0;
      for (; compared < example.shown.size() && example.shown[compared] != "..."; ++compared) {
        ASSERT_LT(compared, printed.size()) << run.out << run.err;
        EXPECT_EQ(Shape(printed[compared]), Shape(example.shown[compared]));
      }
      if (compared == example.shown.size()) {
        EXPECT_EQ(printed.size(), compared) << run.out;
      }
    }
  }
}

// The README's first command runs oxcam on the virtual board after the
// build: each of those runs succeeds and prints nothing on standard error.
TEST(DocumentedExamples, ReadmeFirstCommandRunsCleanly) {
  const std::string readme = DocumentText("../README.md");
  const std::string first = Lines(FencedBlockAfter(readme, "# OrvaneSDK", "sh")).at(0);
  TempDir scratch;
  int runs = 0;
  const std::regex separator(" && ");
  const std::vector<std::string> parts(
      std::sregex_token_iterator(first.begin(), first.end(), separator, -1),
      std::sregex_token_iterator());
  for (const std::string& part : parts) {
    std::vector<std::string> arguments = Words(part);
    if (arguments.empty() || arguments[0] != "build/bin/oxcam") continue;
    SCOPED_TRACE(part);
    arguments.erase(arguments.begin());
    const OxcamRun run = RunOxcam(arguments, scratch.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.out.empty());
    ++runs;
  }
  EXPECT_EQ(runs, 4);
  EXPECT_FALSE(scratch.Read("frame.png").empty());
}

// Every command the README's summary names is one oxcam has.
TEST(DocumentedExamples, ReadmeCommandsExist) {
  const std::string readme = DocumentText("../README.md");
  int commands = 0;
  for (const std::string& line : Lines(FencedBlockAfter(readme, "## oxcam", "sh"))) {
    const std::vector<std::string> words = Words(line);
    if (words.size() < 2 || words[0] != "oxcam" || words[1][0] == '[') continue;
    SCOPED_TRACE(line);
    const OxcamRun run = RunOxcam({words[1], "--help"});
    EXPECT_EQ(run.status, 0) << run.err;
    ++commands;
  }
  EXPECT_GE(commands, 12);
}

}  // namespace
