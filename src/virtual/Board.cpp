#include "virtual/Board.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "virtual/BoardBuilder.h"
#include "virtual/BoardFile.h"
#include "virtual/DeviceStateStore.h"

namespace ox::virt {

BoardOptions BoardOptions::FromEnvironment() {
  return BoardOptions{StateFolderFromEnvironment()};
}

std::unique_ptr<VirtualPlatform> LoadBoardText(const std::string& text, std::string& error,
                                               const BoardOptions& options) {
  BoardDescription description;
  if (!ParseBoardText(text, description, error)) return nullptr;
  auto board = std::make_unique<VirtualPlatform>();
  if (!BuildBoard(std::move(description), options.stateFolder, *board, error)) return nullptr;
  return board;
}

std::unique_ptr<VirtualPlatform> LoadBoardFile(const std::string& path, std::string& error,
                                               const BoardOptions& options) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot open " + path;
    return nullptr;
  }
  std::ostringstream text;
  text << file.rdbuf();
  auto board = LoadBoardText(text.str(), error, options);
  if (!board) error = path + ": " + error;
  return board;
}

std::unique_ptr<VirtualPlatform> LoadDefaultBoard(const BoardOptions& options) {
  std::string error;
  auto board = LoadBoardText(DefaultBoardText(), error, options);
  if (!board)
    std::fprintf(stderr, "OrvaneSDK virtual board: the built-in board is broken: %s\n",
                 error.c_str());
  return board;
}

std::unique_ptr<platform::Platform> MakeBoardFromEnvironment(const std::string& name) {
  const BoardOptions options = BoardOptions::FromEnvironment();
  std::unique_ptr<VirtualPlatform> board;
  std::string error;
  try {
    board = name == "default" ? LoadDefaultBoard(options) : LoadBoardFile(name, error, options);
  } catch (const std::exception& exception) {
    error = name + ": " + exception.what();
  }
  if (!board && !error.empty()) {
    std::fprintf(
        stderr,
        "OrvaneSDK virtual board: cannot load board file: %s; using a board without devices\n",
        error.c_str());
  }
  if (!board) {
    board = std::make_unique<VirtualPlatform>();
    BuildBoard(BoardDescription{}, options.stateFolder, *board, error);
  }
  return board;
}

}  // namespace ox::virt
