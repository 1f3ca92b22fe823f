#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Cli.h"
#include "FuzzParsers.h"
#include "Run.h"
#include "platform/Platform.h"
#include "virtual/Board.h"

namespace fuzz {

namespace {

// Runs `command` in a new, empty folder under the temporary one, so that
// what the command writes (capture --output, export-config, --state) stays
// there and the next input starts alike; the folder is removed after, and
// the working folder, where libFuzzer keeps its corpus, is back.
int RunInScratchFolder(const std::function<int()>& command) {
  std::string scratch = std::filesystem::temp_directory_path() / "fuzz-oxcam-XXXXXX";
  Require(::mkdtemp(scratch.data()) != nullptr);
  const std::filesystem::path outside = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  const int status = command();
  std::filesystem::current_path(outside);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}

// The process's environment as oxcam finds it: the built-in board.
void UseBuiltInBoard() {
  setenv("ORVANESDK_VIRTUAL_BOARD", "default", 1);
  unsetenv("ORVANESDK_VIRTUAL_STATE");
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words{"oxcam"};
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    words.push_back(text.substr(start, end - start));
  if (start < text.size()) words.push_back(text.substr(start));
  return words;
}

// A capture of more than 8 frames runs for seconds at low frame rates: a
// count is one character other than 9, or a negative number.
bool ShortCount(const std::string& count) {
  return (count.size() == 1 && count != "9") || (count.size() == 2 && count[0] == '-');
}

bool Admitted(const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.find('/') != std::string::npos) return false;
    if (word.rfind("--count=", 0) == 0 && !ShortCount(word.substr(8))) return false;
    if (word == "--count" && i + 1 < words.size() && !ShortCount(words[i + 1])) return false;
  }
  return true;
}

bool IsExitCode(int status) {
  return status == oxcam::kSuccess || status == oxcam::kFailure || status == oxcam::kNothingToDo ||
         status == oxcam::kNotFound || status == oxcam::kUsage;
}

}  // namespace

void PrepareOxcam(int& argc, char**& argv) {
  // The built-in board is in place before the library's first call, so that
  // no command reaches the machine's devices, whatever --virtual says.
  UseBuiltInBoard();
  ox::platform::Install(ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{}));

  // A crash inside a command happens in a scratch folder: its input is
  // kept in the folder libFuzzer started in unless told otherwise.
  const bool placed = std::any_of(argv, argv + argc, [](const char* argument) {
    const std::string text = argument;
    return text.rfind("-artifact_prefix=", 0) == 0 || text.rfind("-exact_artifact_path=", 0) == 0;
  });
  if (placed) return;
  static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
  static std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(prefix.data());
  arguments.push_back(nullptr);
  argc = static_cast<int>(arguments.size()) - 1;
  argv = arguments.data();
}

void RunOxcam(ox::ByteSpan bytes) {
  std::vector<std::string> words = Words(AsText(bytes));
  if (!Admitted(words)) return;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int status =
      RunInScratchFolder([&] { return oxcam::Run(static_cast<int>(words.size()), argv.data()); });
  Require(IsExitCode(status));
  // What the command line set for the library's next call is undone.
  UseBuiltInBoard();
}

}  // namespace fuzz
