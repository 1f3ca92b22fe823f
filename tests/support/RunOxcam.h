// Runs the oxcam built with this suite as a child process and collects its
// exit status and both output streams. A cross-built suite runs oxcam under
// the same emulator as itself.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

struct OxcamRun {
  int status = -1;  // the exit status; -1 when oxcam did not run or end normally
  std::string out;
  std::string err;
};

// `folder`, when given, is the working folder of the run.
inline OxcamRun RunOxcam(const std::vector<std::string>& arguments,
                         const std::string& folder = "") {
  std::vector<std::string> command;
  std::istringstream emulator(OXCAM_EMULATOR);
  for (std::string word; emulator >> word;) command.push_back(word);
  command.push_back(OXCAM_PATH);
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  TempDir outputs;
  const std::string outPath = outputs.Path() + "/out";
  const std::string errPath = outputs.Path() + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  OxcamRun run;
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = outputs.Read("out");
  run.err = outputs.Read("err");
  return run;
}

// The arguments on the built-in virtual board. The board is named, so that
// `--virtual` cannot take a command's first word for a board file.
inline std::vector<std::string> OnVirtualBoard(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "--virtual=default");
  return arguments;
}
